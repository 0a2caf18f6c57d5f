// The layout values keep the registry formats of the program's grids so a saved layout reads the same.
#include "controls/grid/GridLayoutStore.h"

#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumns.h"

#include <QSettings>

namespace controls {

namespace {

// Turns a grid's columns into comma-separated text values in a settings group and rebuilds the
// columns from them. Column i is held under the names i, i_Title, i_Data and i_Sort, with the
// number of columns under Count. The saver joins fields in a fixed order and the loader takes them
// off the front of the text in that same order, so a change to one side needs the same change to
// the other. Short or unreadable values fall back to a default instead of stopping the load.
QString colorText(TColor color)
{
    // Colours are signed integers in the stored text, so system colours read as negative numbers.
    return QString::number(static_cast<qint32>(color));
}

// Text that is empty, not a number or outside the int range gives the fallback.
int readInt(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Accepts the signed and the unsigned spelling of a colour: -16777208 and 4278190088 both give
// 0xFF000008. A value that does not fit 32 bits either way gives the fallback.
TColor readColor(const QString &text, TColor fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        return fallback;
    return static_cast<TColor>(static_cast<quint32>(v));
}

// The count is the number of enumerators, so valid values run from 0 to count - 1; anything else
// becomes 0, which keeps a bad stored number from turning into an enumerator that does not exist.
template <typename E> E readEnum(const QString &text, int count)
{
    const int v = readInt(text, 0);
    return static_cast<E>(v >= 0 && v < count ? v : 0);
}

} // namespace

QString layoutGroup(const QString &key, const QString &section)
{
    QString group = key;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing separators go first, so that a key ending in a backslash does not leave an empty
    // level before the section.
    while (group.endsWith(QLatin1Char('/')))
        group.chop(1);
    return group.isEmpty() ? section : group + QLatin1Char('/') + section;
}

QString quoteLayoutField(const QString &text)
{
    // A text that opens with a quote is quoted as well, or the reader would take its quote for one.
    if (text.contains(QLatin1Char(',')) || text.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

// Consumes its argument, so repeated calls walk through a value field by field. Once the text is
// used up each further call gives an empty string, which lets a value with missing last fields
// load with defaults.
QString readLayoutField(QString &text)
{
    if (text.isEmpty())
        return QString();
    int pos = 0;
    bool quoted = false;
    if (text.startsWith(QLatin1Char('"'))) {
        quoted = true;
        pos = 1;
    }
    // For "Name, first",R the scan starts after the opening quote, passes the inner comma, leaves
    // quoted mode at the second quote and stops at the next comma. The closing quote is still in
    // the field then and is chopped below; R is what remains.
    int end = pos;
    bool inQuotes = quoted;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (c == QLatin1Char('"') && inQuotes)
            inQuotes = false;
        else if (c == QLatin1Char(',') && !inQuotes)
            break;
        ++end;
    }
    QString field = text.mid(pos, end - pos);
    if (field.endsWith(QLatin1Char('"')) && quoted)
        field.chop(1);
    text.remove(0, end < text.size() ? end + 1 : end);
    return field;
}

QString fontLayoutText(const GridFont &font, TColor color, TAlignment alignment)
{
    // A font sized in pixels reports a point size of -1, which the parser skips. A bold 8-point
    // Arial in window text colour on white, alignment 0, reads "Arial,1,-16777208,8,1,16777215,0".
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(font.font.family())
        .arg(font.charset)
        .arg(colorText(font.color))
        .arg(font.font.pointSize())
        .arg(fontStyleBits(font.font))
        .arg(colorText(color))
        .arg(static_cast<int>(alignment));
}

void parseFontLayoutText(const QString &text, GridFont &font, TColor &color, TAlignment &alignment)
{
    QStringList items = text.split(QLatin1Char(','));
    // The seventh item is the rest of the text.
    if (items.size() > 7) {
        // Extra commas end up inside the alignment item, which then fails to read as a number, so
        // the current alignment stays.
        const QString rest = items.mid(6).join(QLatin1Char(','));
        items = items.mid(0, 6);
        items << rest;
    }
    for (QString &item : items)
        item = item.trimmed();
    // A text with fewer than seven items reads as empty from the first absent one on, and the
    // checks below leave those values alone.
    auto item = [&](int i) { return i < items.size() ? items.at(i) : QString(); };
    if (!item(0).isEmpty())
        font.font.setFamily(item(0));
    if (!item(1).isEmpty())
        font.charset = readInt(item(1), font.charset);
    if (!item(2).isEmpty())
        font.color = readColor(item(2), font.color);
    if (!item(3).isEmpty()) {
        const int size = readInt(item(3), font.font.pointSize());
        if (size > 0)
            font.font.setPointSize(size);
    }
    // A readable number replaces all four styles at once, so 0 clears them and 5 leaves bold and
    // underline.
    if (!item(4).isEmpty())
        setFontStyleBits(font.font, readInt(item(4), fontStyleBits(font.font)));
    if (!item(5).isEmpty())
        color = readColor(item(5), color);
    if (!item(6).isEmpty()) {
        const int a = readInt(item(6), static_cast<int>(alignment));
        if (a >= 0 && a <= 2)
            alignment = static_cast<TAlignment>(a);
    }
}

void SaveGridLayout(TListGrid &grid, QSettings &settings, const QString &key, const QString &section)
{
    TListGridColumns &columns = grid.Columns();
    settings.beginGroup(layoutGroup(key, section));
    // Saving fewer columns than before does not remove the higher-numbered values; the loader
    // stops at this count and does not read them.
    settings.setValue(QStringLiteral("Count"), columns.Count());
    for (int i = 0; i < columns.Count(); ++i) {
        const TListGridColumn &c = *columns[i];
        const QString n = QString::number(i);
        // A hidden column is stored with a negative width, which is how the loader hides it;
        // its own width is kept as the magnitude so it comes back at the same size.
        const int width = c.Visible ? c.Width : -std::max(1, c.Width);
        settings.setValue(n, QStringLiteral("%1,%2,%3,%4")
                                 .arg(c.FieldName)
                                 .arg(width)
                                 .arg(quoteLayoutField(c.Title.Caption))
                                 .arg(c.ReadOnly ? QStringLiteral("R") : QString()));
        settings.setValue(n + QStringLiteral("_Title"),
                          fontLayoutText(c.Title.Font, c.Title.Color, c.Title.Alignment));
        settings.setValue(n + QStringLiteral("_Data"), fontLayoutText(c.Font, c.Color, c.Alignment));
        settings.setValue(n + QStringLiteral("_Sort"), QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                                           .arg(static_cast<int>(c.SortType()))
                                                           .arg(quoteLayoutField(c.SortCaption()))
                                                           .arg(c.BandIndex())
                                                           .arg(static_cast<int>(c.InplaceEditor()))
                                                           .arg(quoteLayoutField(c.FooterValue().toString()))
                                                           .arg(static_cast<int>(c.FooterType()))
                                                           .arg(c.Tag));
    }
    settings.endGroup();
    settings.sync();
}

void LoadGridLayout(TListGrid &grid, QSettings &settings, const QString &key, const QString &section)
{
    TListGridColumns &columns = grid.Columns();
    // Both switches are on before the first column changes and are undone in reverse order at the
    // end, so an early return in between would leave the grid in its loading state.
    columns.BeginUpdate();
    grid.SetLoadingLayout(true);
    settings.beginGroup(layoutGroup(key, section));
    const int count = readInt(settings.value(QStringLiteral("Count")).toString(), 0);
    // Without a positive count nothing has been saved under this group, and the grid keeps the
    // columns it has.
    if (count > 0) {
        columns.Clear();
        for (int i = 0; i < count; ++i) {
            const QString n = QString::number(i);
            QString text = settings.value(n).toString();
            if (text.isEmpty())
                continue;
            TListGridColumn &c = *columns.Add();
            c.FieldName = readLayoutField(text);
            const int width = readInt(readLayoutField(text), 64);
            // Only a value below zero hides the column. That is why the saver writes a hidden
            // column of width 0 as -1; it comes back hidden and one pixel wide.
            if (width < 0) {
                c.Visible = false;
                c.Width = -width;
            } else {
                c.Width = width;
            }
            c.Title.Caption = readLayoutField(text);
            c.ReadOnly = readLayoutField(text).contains(QLatin1Char('R'));

            const QString title = settings.value(n + QStringLiteral("_Title")).toString();
            if (!title.isEmpty())
                parseFontLayoutText(title, c.Title.Font, c.Title.Color, c.Title.Alignment);
            const QString data = settings.value(n + QStringLiteral("_Data")).toString();
            if (!data.isEmpty())
                parseFontLayoutText(data, c.Font, c.Color, c.Alignment);
            QString sort = settings.value(n + QStringLiteral("_Sort")).toString();
            if (!sort.isEmpty()) {
                // Each call takes the next field off the text, so these statements must keep the
                // order in which the saver writes the seven values. The footer value was saved
                // through toString and comes back as text.
                c.SetSortType(readEnum<TListGridSortType>(readLayoutField(sort), 3));
                c.SetSortCaption(readLayoutField(sort));
                c.SetBandIndex(readInt(readLayoutField(sort), 0));
                c.SetInplaceEditor(readEnum<TListGridInplaceEditorType>(readLayoutField(sort), 6));
                c.SetFooterValue(readLayoutField(sort));
                c.SetFooterType(readEnum<TListGridFooterType>(readLayoutField(sort), 6));
                c.Tag = readInt(readLayoutField(sort), 0);
            }
        }
    }
    settings.endGroup();
    grid.SetLoadingLayout(false);
    columns.EndUpdate();
}

} // namespace controls

// The substring filler on the spreadsheet engine.
#include "documents/reports/TExpXLSOLE.h"

#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"
#include "spreadsheet/formula/FormulaNumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace documents {

namespace {

// The pointer reaches into the variant passed in, so it holds only while that variant lives and is
// unchanged. Null means the value is no text, which callers use to skip numbers and flags.
const std::u16string *textOf(const spreadsheet::Variant &value)
{
    return std::get_if<std::u16string>(&value);
}

// The wording a value takes inside a longer text. A value that is neither text, number nor flag
// gives an empty string, so its marker simply disappears from the cell.
QString valueText(const spreadsheet::Variant &value)
{
    if (const auto *text = textOf(value))
        return QString::fromStdU16String(*text);
    if (const auto *number = std::get_if<double>(&value))
        return spreadsheet::FormulaNumberToText(*number);
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return {};
}

spreadsheet::Variant cellText(const QString &text)
{
    return text.toStdU16String();
}

} // namespace

QString ReplaceEveryOccurrence(const QString &text, const QString &marker, const QString &value)
{
    return ReplaceEveryOccurrence(text, {{marker, value}});
}

QString ReplaceEveryOccurrence(const QString &text, const std::vector<std::pair<QString, QString>> &markers)
{
    // Searching goes on in the original text while the result grows in `out`, so inserted values
    // are never searched. With [A] giving "[B]" and [B] giving "2", "x[A]y[B]" is cut at 1 and 5
    // and becomes "x[B]y2".
    QString out;
    qsizetype from = 0;
    for (;;) {
        // The nearest place any marker stands; at one place the first marker of the list.
        qsizetype at = -1;
        const std::pair<QString, QString> *found = nullptr;
        for (const auto &entry : markers) {
            // An empty marker would be found at `from` itself with length 0, so `from` would stop
            // advancing and the loop would not end.
            if (entry.first.isEmpty())
                continue;
            const qsizetype place = text.indexOf(entry.first, from, Qt::CaseInsensitive);
            // The strict comparison leaves a tie with the earlier entry. Where one marker begins
            // another, the longer must come first in the list to be found whole.
            if (place >= 0 && (at < 0 || place < at)) {
                at = place;
                found = &entry;
            }
        }
        if (!found)
            break;
        out += QStringView(text).mid(from, at - from);
        out += found->second;
        from = at + found->first.size();
    }
    // Each replacement moves `from` past at least one character, so 0 here means that nothing was
    // found.
    if (from == 0)
        return text;
    out += QStringView(text).mid(from);
    return out;
}

TExpXLSOLE::TExpXLSOLE(const frame::Folders &folders)
    : m_folders(folders), m_adapter(std::make_unique<spreadsheet::TBiffAdapter>()),
      m_cells(std::make_unique<spreadsheet::TZuzImport>())
{
    // The engine holds a bare pointer to the adapter. The adapter is declared before the cells in
    // the class, so it is destroyed after them; keep that order.
    m_cells->Adapter = m_adapter.get();
}

TExpXLSOLE::~TExpXLSOLE()
{
    Close();
}

bool TExpXLSOLE::OpenTemplate(const QString &fileName, bool UseExcel)
{
    // The engine does the work everywhere: there is no spreadsheet program to drive.
    (void)UseExcel;
    // Closing comes before the check, so a missing template also leaves nothing loaded, and the
    // previous workbook's unsaved changes are gone.
    Close();
    if (!QFileInfo(fileName).isFile())
        return false;
    // Released in a step of its own: in the assignment below, the new name is claimed before the
    // old claim would be dropped.
    m_workClaim.reset(); // the last work file is this process's to take again
    m_workClaim = std::make_unique<frame::ClaimedName>(
        m_folders.ClaimTempName(QStringLiteral("XLSTmp"), QStringLiteral(".xls")));
    m_workFile = m_workClaim->name;
    m_cells->OpenFile(fileName.toStdString());
    m_cells->SetActiveSheet(1);
    // Set last: if the engine throws above, the flag stays false from Close() and the filling
    // methods do nothing.
    m_loaded = true;
    return true;
}

void TExpXLSOLE::ReplaceText(const QString &marker, const spreadsheet::Variant &value)
{
    ReplaceTexts({{marker, value}});
}

void TExpXLSOLE::ReplaceTexts(const std::vector<Replacement> &replacements)
{
    if (!m_loaded)
        return;
    std::vector<std::pair<QString, QString>> texts;
    for (const auto &[marker, value] : replacements)
        if (!marker.isEmpty())
            texts.push_back({marker, valueText(value)});
    if (texts.empty())
        return;
    const int rows = m_cells->MaxRow();
    const int cols = m_cells->MaxCol();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // Kept in a local because `text` points into it.
            const spreadsheet::Variant cell = m_cells->GetCellValue(r, c);
            const auto *text = textOf(cell);
            if (!text)
                continue;
            const QString old = QString::fromStdU16String(*text);
            // Whole-cell markers are tried first, against the typed values: a cell "[T]" given the
            // number 12 stays a number, while "Total [T]" can only become text.
            const auto whole =
                std::find_if(replacements.begin(), replacements.end(), [&](const Replacement &e) {
                    return !e.first.isEmpty() && old.compare(e.first, Qt::CaseInsensitive) == 0;
                });
            if (whole != replacements.end()) {
                m_cells->SetCellValue(r, c, whole->second);
                continue;
            }
            const QString changed = ReplaceEveryOccurrence(old, texts);
            if (changed != old)
                m_cells->SetCellValue(r, c, cellText(changed));
        }
}

void TExpXLSOLE::CopyRow(int row, int count)
{
    if (!m_loaded || count <= 0)
        return;
    m_cells->InsertAndCopyRows(row, row, row, count);
    // Pending events run here, so their handlers may run before the caller's next step.
    QCoreApplication::processEvents();
}

// A result of 0 covers three cases: nothing loaded, no "#DBF" cell, or no records.
int TExpXLSOLE::FillFromDataSet(BandRows &rows)
{
    if (!m_loaded)
        return 0;
    int band = 0;
    const int cols = m_cells->MaxCol();
    for (int r = 1, last = m_cells->MaxRow(); r <= last && band == 0; ++r)
        for (int c = 1; c <= cols; ++c)
            if (MarkerText(m_cells->GetCellValue(r, c)) == QLatin1String("#DBF")) {
                // The tag is wiped before the band's cells are read for column markers, so it is
                // not among them.
                m_cells->SetCellValue(r, c, cellText(QString()));
                band = r;
                break;
            }
    if (band == 0)
        return 0;

    // Every copy of the band is made before any is written; the band row itself takes the last record.
    const BandValues values = ReadBandValues(*m_cells, band, cols, rows, false);
    const int count = static_cast<int>(values.size());
    if (count == 0) {
        // An empty band prints empty: its markers go, its row and formats stay.
        for (int c = 1; c <= cols; ++c) {
            // Any text starting with "#" is cleared, whether or not it names a column.
            const QString text = MarkerText(m_cells->GetCellValue(band, c));
            if (text.startsWith(u'#') || text == QLatin1String("%NRCRT"))
                m_cells->SetCellValue(band, c, cellText(QString()));
        }
        return 0;
    }
    // Measured before any copy is made, since both the limit check and the writing start from the
    // template's own height.
    const int templateRows = m_cells->MaxRow();
    if (!BandFitsWorkbook(templateRows, count))
        return -1;
    WriteBand(*m_cells, band, templateRows, values, [] { QCoreApplication::processEvents(); });
    return count;
}

QString OpenTemplateMessage(TExpXLSOLE &filler, const QString &templatePath, bool useExcel)
{
    return TemplateOpenMessage(
        templatePath, [&] { return filler.OpenTemplate(templatePath, useExcel); }, [&] { filler.Close(); });
}

TExpXLSOLE::Saved TExpXLSOLE::SaveAndShow(bool show)
{
    if (!m_loaded)
        return {};
    // The workbook is closed here too, so another attempt has to begin with OpenTemplate.
    if (m_workFile.isEmpty()) {
        Close();
        return {{},
                QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(m_folders.TempFolder) + u'!'};
    }
    try {
        m_cells->Save(QFile::encodeName(m_workFile).toStdString());
    } catch (const spreadsheet::EExcelException &error) {
        // The order matters: the workbook is closed, then the partial file removed, and only then
        // is the name given up, so nobody can claim it while the remains are there.
        Close();
        QFile::remove(m_workFile);
        m_workClaim.reset();
        // A write the disk refused is told with its file and cause; anything else as the engine says it.
        const auto *refused = dynamic_cast<const spreadsheet::EExcelWriteRefused *>(&error);
        return {{}, QStringLiteral("\r") + QString::fromStdString(refused ? refused->cause() : error.what())};
    }
    Close();
    // Until this process saves its next work file, other workstations pass over this one.
    if (m_workClaim)
        frame::KeepName(std::move(*m_workClaim));
    m_workClaim.reset();
    // Shown only once the file is saved and closed. A failure to open it does not change the
    // result, which still names the saved file.
    if (show)
        platform::openWithDefaultApp(m_workFile);
    return {m_workFile, {}};
}

// Leaves the work file's name and claim alone, because SaveAndShow closes first and uses both
// afterwards.
void TExpXLSOLE::Close()
{
    if (m_cells)
        m_cells->CloseFile();
    m_loaded = false;
}

} // namespace documents

// Data-cell painting: the row colour comes from the row's screen position, so the top visible row
// always takes the odd colour whatever record it holds.
#include "controls/grid/ListGridDelegate.h"

#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/JpegCodec.h"
#include "controls/grid/TListGrid.h"

#include <QPainter>

namespace controls {

// Paints one data cell per call and supplies the editors for it, asking the grid for options,
// columns and colours each time. Paint first settles the colours, then tries the special contents
// in a fixed order until one sets done, and falls back to plain text. Editing goes from
// createEditor through setEditorData to setModelData, which tell a drop-down list from the view's
// own editor by its type. The list created last is remembered so that it can be opened later.
QRect pictureRect(const QSize &picture, const QRect &cell)
{
    if (picture.width() <= 0 || picture.height() <= 0 || cell.isEmpty())
        return QRect();
    const double ratio = static_cast<double>(picture.width()) / picture.height();
    int h = cell.height();
    int w = static_cast<int>(h * ratio);
    // A 200 x 100 picture in a 100 x 80 cell has ratio 2: height 80 would need width 160, so the
    // width becomes 100 and the height 50, with 15 pixels left above and below. Smaller pictures
    // are enlarged by the same steps.
    if (w > cell.width()) {
        w = cell.width();
        h = static_cast<int>(w / ratio);
    }
    return QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
}

ListGridDelegate::ListGridDelegate(TListGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

QSize ListGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(64, grid_->DefaultRowHeight());
}

QWidget *ListGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const QStringList values = grid_->DropDownValues(index.column());
    // No values means the column is neither a lookup nor a pick list.
    if (values.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *list = new QComboBox(parent);
    list->addItems(values);
    // A pick list also takes a text typed in; a lookup field only one of its values.
    const TListGridColumn *column = grid_->ColumnOfSection(index.column());
    // setEditorData reads this flag back to decide whether a text outside the list may be shown.
    list->setEditable(column && !column->PickList.isEmpty());
    list->setFrame(false);
    // The QPointer clears itself when the view deletes the editor, so dropDownEditor cannot reach
    // a dead list. It is mutable because createEditor is const.
    lastList_ = list;
    return list;
}

void ListGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *list = qobject_cast<QComboBox *>(editor);
    if (!list) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // findText gives -1 for a text that is not in the list; only an editable list can then take it
    // as typed text.
    const int at = list->findText(text);
    if (at >= 0)
        list->setCurrentIndex(at);
    else if (list->isEditable())
        list->setEditText(text);
}

void ListGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    // The chosen text itself is written as the edit value, not its position in the list.
    if (auto *list = qobject_cast<QComboBox *>(editor))
        model->setData(index, list->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void ListGridDelegate::dropDownEditor()
{
    if (lastList_)
        lastList_->showPopup();
}

void ListGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const GridOptions options = grid_->Options();
    const ExOptions ex = grid_->GetExOptions();
    const bool colLines = options.has(GridOption::dgColLines);
    const bool rowLines = options.has(GridOption::dgRowLines);
    const int line = grid_->GridLineWidth();
    const QRect full = option.rect;
    // The cell's content area leaves out the grid lines: with both lines on and a width of 1, a
    // 100 x 20 rectangle leaves 99 x 19.
    const QRect cell = full.adjusted(0, 0, colLines ? -line : 0, rowLines ? -line : 0);
    TListGridColumn *column = grid_->ColumnOfSection(index.column());
    const int row = index.row();
    TListGridStyle &style = grid_->GridStyle();

    // Pen, brush, font, clip and render hints all change below. The restore at the end undoes them
    // for the next cell, so the branches set done instead of returning early.
    painter->save();
    // Data grid lines.
    painter->setPen(toQColor(clSilver));
    if (colLines)
        painter->drawLine(full.right(), full.top(), full.right(), full.bottom());
    if (rowLines)
        painter->drawLine(full.left(), full.bottom(), full.right(), full.bottom());

    const bool fixedColumn = column && column->Index() < grid_->FixedCols();
    const bool fixed = fixedColumn && !ex.has(ExOption::eoFixedLikeColumn);
    // Fixed columns are outside the selection; painted like the others they still show picked rows.
    const bool selectedState = (option.state & QStyle::State_Selected) && !fixedColumn;
    // The view's own selection shows only with focus or dgAlwaysShowSelection, while rows picked
    // through RowSelected show in either case.
    const bool highlight =
        (selectedState && (options.has(GridOption::dgAlwaysShowSelection) || grid_->hasFocus())) ||
        (!fixed && grid_->RowSelected(row));
    TColor background = fixed ? grid_->FixedColor() : column ? column->Color : grid_->Color();
    GridFont font = column ? (fixed ? column->Title.Font : column->Font) : grid_->Font();
    // Banding replaces only the grid's plain colour, so a column with a colour of its own keeps
    // it.
    if (!highlight && !fixed && style.Style() != TListGridStyleKind::gsNormal &&
        background == grid_->Color()) {
        // With top row 5, row 7 is at position 2 and takes the odd colour, row 8 at position 3 the
        // even one. The same record changes colour as the grid scrolls by one row.
        const int position = row - grid_->TopRow();
        background = position % 2 == 0 ? style.OddColor() : style.EvenColor();
    }
    if (highlight) {
        background = clHighlight;
        font.color = clHighlightText;
    }
    // The handler runs after the row colours and highlight are chosen and before the brush, pen
    // and font are set from them. It works on local copies, so the column's own font and colour
    // stay as they are.
    if (grid_->OnGetCellParams)
        grid_->OnGetCellParams(grid_, row, column, font.font, background, highlight);
    const QColor bg = toQColor(background);
    // Over a wallpaper, cells of the plain grid colour let it show through.
    const bool wallpaper = !style.Background().isNull() || style.Gradient(TListGridStyle::Wallpaper).Active();
    // The fill is skipped only for an unhighlighted cell in the grid's plain colour. Banded rows
    // whose colour differs from it still cover the wallpaper.
    const bool fill = !(wallpaper && !highlight && background == grid_->Color());
    painter->setFont(font.font);
    painter->setPen(toQColor(font.color));
    // WriteText fills its rectangle when the brush is solid, so NoBrush is what keeps the
    // wallpaper visible behind plain text.
    painter->setBrush(fill ? QBrush(bg) : QBrush(Qt::NoBrush));
    // For the branches that draw without WriteText and have to lay down the background themselves.
    auto fillCell = [&] {
        if (fill)
            painter->fillRect(cell, bg);
    };

    const FieldKind kind = grid_->FieldKindOf(index);
    const QVariant value = index.data(Qt::EditRole);
    const QString text = index.data(Qt::DisplayRole).toString();
    bool done = false;

    // Glyphs come before eoDrawGraphicField: with both options on, a graphic field shows its glyph
    // and not the picture. Bytes fields take the Blob glyph.
    if (ex.has(ExOption::eoShowGlyphs) && isBlobKind(kind)) {
        GridGlyph glyph = GridGlyph::Blob;
        if (kind == FieldKind::Memo)
            glyph = GridGlyph::Memo;
        else if (kind == FieldKind::Graphic)
            glyph = GridGlyph::Graphic;
        else if (kind == FieldKind::Ole)
            glyph = GridGlyph::Ole;
        fillCell();
        const QImage &img = gridGlyph(glyph);
        DrawBitmapTransparent(*painter, cell.left() + (cell.width() - img.width()) / 2,
                              cell.top() + (cell.height() - img.height()) / 2, img, clSilver);
        done = true;
    }

    if (!done && grid_->Groupings().Count() > 0 && grid_->OnExpression) {
        // The first grouping whose expression the handler accepts wins, and later ones are not
        // asked. groupText starts again from the cell's own text for each.
        for (int g = 0; g < grid_->Groupings().Count(); ++g) {
            TListGridGrouping *grouping = grid_->Groupings()[g];
            if (grouping->Expression.isEmpty())
                continue;
            QString groupText = text;
            if (!grid_->OnExpression(grid_, grouping->Expression, groupText, value))
                continue;
            // The band runs across the whole row; each cell paints its own part of it.
            const int left = options.has(GridOption::dgIndicator) ? 0 : 1;
            // The band has the same position for every cell of the row, so a gradient runs on from
            // cell to cell. With an indicator, an offset of 30 and a viewport 400 wide, it starts
            // at -30 and is 430 wide, ending at the viewport's right edge.
            const QRect band(left - grid_->horizontalOffset(), cell.top(),
                             grid_->viewport()->width() + grid_->horizontalOffset(), cell.height());
            bool defaultDrawing = true;
            // Clipping to full rather than cell lets the band cover the vertical grid line. The
            // horizontal line stays, since the band is only as high as the cell.
            painter->setClipRect(full);
            if (grid_->OnDrawGroupingCell)
                grid_->OnDrawGroupingCell(grid_, *painter, band, grouping, groupText, defaultDrawing);
            if (defaultDrawing) {
                const TListGridGradientDraw &gradient = style.Gradient(TListGridStyle::Grouping);
                if (gradient.Active())
                    GradientFill(*painter, band, gradient.StartColor(), 255, gradient.Direction(),
                                 gradient.EndColor());
                else
                    painter->fillRect(band, toQColor(grouping->Color));
                painter->setFont(grouping->Font.font);
                painter->setPen(toQColor(grouping->Font.color));
                // A solid brush would make WriteText paint over the band just drawn.
                painter->setBrush(Qt::NoBrush);
                WriteText(*painter, cell, 2, 2, groupText,
                          column ? column->Alignment : TAlignment::taLeftJustify,
                          TListGridTextEllipsis::teNone, false, false);
            }
            done = true;
            break;
        }
    }

    if (!done && ex.has(ExOption::eoDrawGraphicField) &&
        (kind == FieldKind::Blob || kind == FieldKind::Graphic || kind == FieldKind::Ole)) {
        fillCell();
        QImage picture =
            value.typeId() == QMetaType::QImage ? value.value<QImage>() : loadPicture(value.toByteArray());
        // Bytes that cannot be decoded give a null image of size 0 x 0, hence an empty target, and
        // the cell shows only its background.
        const QRect target = pictureRect(picture.size(), cell);
        if (!target.isEmpty()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, picture);
        }
        done = true;
    }

    if (!done && ex.has(ExOption::eoBooleanAsCheckBox) && kind == FieldKind::Boolean) {
        fillCell();
        // A null value is drawn as a clear box, the same as false; the mixed state is not used
        // here.
        const int state = !value.isNull() && value.toBool() ? 1 : 0;
        drawCheckBox(*painter, cell.adjusted(2, 2, -2, -2), state, 2, grid_->Flat());
        done = true;
    }

    if (!done && column) {
        const bool rtl = grid_->layoutDirection() == Qt::RightToLeft;
        switch (column->InplaceEditor()) {
        case TListGridInplaceEditorType::ieProgressbar:
            paintProgressCell(*painter, *column, cell, bg, value.toInt());
            done = true;
            break;
        case TListGridInplaceEditorType::iePassword:
            paintPasswordCell(*painter, *column, cell, bg, text, rtl);
            done = true;
            break;
        case TListGridInplaceEditorType::ieHyperlink:
            paintHyperlinkCell(*painter, *column, cell, bg, text, rtl);
            done = true;
            break;
        case TListGridInplaceEditorType::ieButton:
            paintButtonCell(*painter, *column, cell, text, grid_->Flat(), grid_->HoverIndex() == index, rtl);
            done = true;
            break;
        case TListGridInplaceEditorType::ieImageList: {
            const int picked = value.toInt();
            // Without images this leaves done false, so the value is shown as text by the last
            // step.
            if (column->ImageList.empty())
                break;
            fillCell();
            // An index outside the list leaves the cell blank instead of showing the number. A
            // value that is not a number converts to 0 and so picks the first image.
            if (picked >= 0 && picked < static_cast<int>(column->ImageList.size())) {
                const QImage &img = column->ImageList[static_cast<std::size_t>(picked)];
                painter->drawImage(cell.left() + (cell.width() - img.width()) / 2,
                                   cell.top() + (cell.height() - img.height()) / 2, img);
            }
            done = true;
            break;
        }
        case TListGridInplaceEditorType::ieStandard:
            break;
        }
    }

    if (!done) {
        // Memo and raw byte values are blanked, but WriteText still runs and fills the background.
        const QString shown =
            kind == FieldKind::Memo || value.typeId() == QMetaType::QByteArray ? QString() : text;
        // With eoShowLookup a lookup field or a pick list shows a drop-down button at the cell's right
        // end, and a column whose button style is the ellipsis three dots there: a square as high as
        // the cell, the text beside it.
        QRect textArea = cell;
        QRect square;
        bool dropDown = false;
        // A cell no wider than it is high would have no room left for text beside the square, so
        // it gets no button.
        if (ex.has(ExOption::eoShowLookup) && column && cell.width() > cell.height()) {
            dropDown = !grid_->DropDownValues(index.column()).isEmpty();
            if (dropDown || column->ButtonStyle == TColumnButtonStyle::cbsEllipsis) {
                // A cell from 0 to 99 that is 20 high puts the square at 80 to 99 and ends the
                // text at 79. The +1 is needed because right() is the last pixel inside the
                // rectangle.
                square = QRect(cell.right() - cell.height() + 1, cell.top(), cell.height(), cell.height());
                textArea.setRight(square.left() - 1);
            }
        }
        // Rows fitted to their texts show every line of them, broken at words as they were measured.
        const bool wrap = ex.has(ExOption::eoRowHeightAutofit) && ex.has(ExOption::eoTitleWordWrap);
        WriteText(*painter, textArea, kCellTextMargin, kCellTextMargin, shown,
                  column ? column->Alignment : TAlignment::taLeftJustify, columnTextEllipsis(column), wrap,
                  grid_->layoutDirection() == Qt::RightToLeft);
        if (!square.isNull()) {
            // A column with both values and the ellipsis style gets the drop-down button.
            if (dropDown)
                drawDropDownButton(*painter, square, grid_->Flat());
            else
                drawEllipsisButton(*painter, square);
        }
    }

    // The focus rectangle marks the current cell when whole rows are not selected.
    if (selectedState && (options.has(GridOption::dgAlwaysShowSelection) || grid_->hasFocus()) &&
        !options.has(GridOption::dgRowSelect) && index == grid_->currentIndex() && grid_->isActiveWindow()) {
        QPen pen(toQColor(clHighlightText));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so the size is cut by one to stay off the grid lines.
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

} // namespace controls

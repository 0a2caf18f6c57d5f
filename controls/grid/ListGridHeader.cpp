// Title cells: band row, caption, sort mark and title buttons; a left release on a title hands the
// column to the form, which decides how to order its data.
#include "controls/grid/ListGridHeader.h"

#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/TListGrid.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace controls {

// Paints the title sections from the grid's options and columns, and sorts mouse gestures into
// sizing, moving, held title buttons and plain title clicks. A press picks the kind of gesture and
// records it in pressed_, rightDrag_, leftPressOnTitle_ and sizingOrMoving_; the move and release
// handlers act on those members, and the release resets them. The base class carries out sizing
// and moving, and its sectionResized and sectionMoved signals mark the gesture as no click. After
// detach the overrides find grid_ null and fall back to the base class or draw nothing.
ListGridHeader::ListGridHeader(TListGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
    connect(this, &QHeaderView::sectionResized, this, [this] { sizingOrMoving_ = true; });
    connect(this, &QHeaderView::sectionMoved, this, [this] { sizingOrMoving_ = true; });
}

QSize ListGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (!grid_)
        return s;
    // The line below the titles is added to the title height, as TListGrid::updateGeometries does
    // for the fixed height: a title row of 20 with a line of 1 makes 21.
    s.setHeight(grid_->TitleRowHeight() + grid_->GridLineWidth());
    return s;
}

// Starts from the section's own edges and walks outwards in visual order, passing over hidden
// sections and stopping at the first visible one of another band. With bands 0, 0, 1 and widths
// 50, 60, 40, section 1 covers 50 to 109 and the result runs from 0 to 109.
QRect ListGridHeader::bandRect(int logical, const QRect &sectionRect) const
{
    const TListGridColumn *column = grid_->ColumnOfSection(logical);
    const int band = column ? column->BandIndex() : -1;
    int left = sectionRect.left();
    int right = sectionRect.right();
    auto sameBand = [&](int visual) {
        const int l = logicalIndex(visual);
        if (l < 0 || isSectionHidden(l))
            return false;
        const TListGridColumn *c = grid_->ColumnOfSection(l);
        return c && c->BandIndex() == band;
    };
    const int visual = visualIndex(logical);
    for (int v = visual - 1; v >= 0; --v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (!sameBand(v))
            break;
        left = sectionViewportPosition(l);
    }
    for (int v = visual + 1; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (!sameBand(v))
            break;
        // The right edge of a QRect is inclusive, hence the minus one: a section at 110 with width
        // 40 ends at 149.
        right = sectionViewportPosition(l) + sectionSize(l) - 1;
    }
    return QRect(QPoint(left, sectionRect.top()),
                 QPoint(right, sectionRect.top() + grid_->DefaultRowHeight()));
}

void ListGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!grid_)
        return;
    const TListGridColumn *column = grid_->ColumnOfSection(logicalIndex);
    if (!column)
        return;
    const GridOptions options = grid_->Options();
    const ExOptions ex = grid_->GetExOptions();
    const bool colLines = options.has(GridOption::dgColLines);
    const bool rowLines = options.has(GridOption::dgRowLines);
    const int line = grid_->GridLineWidth();
    painter->save();
    const QRect cell = drawFixedCellLines(*painter, rect, colLines, rowLines, line);

    const bool selectedTitle =
        ex.has(ExOption::eoSelectedTitle) && grid_->CurrentColumnIndex() == column->Index();
    // While a layout is loading, a held title is not drawn as pressed.
    const bool titleButton = ex.has(ExOption::eoTitleButtons) && !grid_->LoadingLayout();
    const bool pressed = titleButton && pressed_ == logicalIndex && mouseOverPressed_;
    const TListGridGradientDraw &titleGradient = grid_->GridStyle().Gradient(TListGridStyle::Title);

    QRect captionArea = cell;
    // The band row over the caption.
    if (grid_->DrawsBands() && column->BandIndex() >= 0 && column->BandIndex() < grid_->Bands().size()) {
        QRect band = bandRect(logicalIndex, cell);
        if (colLines)
            band.setRight(band.right() - line);
        // Each section paints the whole band but shows just its own slice. The slices join into
        // one band, with its text centred over the sections together; without the clip a section
        // would paint over its neighbours.
        painter->setClipRect(rect);
        const TListGridGradientDraw &bandGradient = grid_->GridStyle().Gradient(TListGridStyle::Bands);
        if (bandGradient.Active())
            GradientFill(*painter, band, bandGradient.StartColor(), 255, bandGradient.Direction(),
                         bandGradient.EndColor());
        else
            painter->fillRect(band, toQColor(column->Title.Color));
        painter->setFont(grid_->BandsFont().font);
        painter->setPen(toQColor(grid_->BandsFont().color));
        painter->setBrush(Qt::NoBrush);
        WriteText(*painter, band.adjusted(1, 1, -1, -1), 0, 0, grid_->Bands().at(column->BandIndex()),
                  TAlignment::taCenter, TListGridTextEllipsis::teNone, ex.has(ExOption::eoTitleWordWrap),
                  false);
        drawFixedCellEdge(*painter, band, grid_->Flat());
        // The line under the band belongs to the title grid.
        painter->setPen(toQColor(clWindowFrame));
        painter->drawLine(rect.left(), band.bottom() + 1, rect.right(), band.bottom() + 1);
        painter->setClipping(false);
        // With a row height of 17 and a top of 0, the band ends at 17, its line is drawn at 18 and
        // the title cell starts at 20.
        captionArea.setTop(cell.top() + grid_->DefaultRowHeight() + 3);
    }

    // The title cell itself.
    const QRect face = captionArea;
    if (titleGradient.Active())
        GradientFill(*painter, face, titleGradient.StartColor(), 255, titleGradient.Direction(),
                     titleGradient.EndColor());
    else
        painter->fillRect(face, toQColor(column->Title.Color));
    // Flat style wins over the pressed and selected looks, so in a flat grid the edge does not
    // change with them.
    const EdgeKind edge = grid_->Flat()                ? EdgeKind::Flat
                          : (selectedTitle || pressed) ? EdgeKind::SunkenInner
                                                       : EdgeKind::RaisedInner;
    drawEdge(*painter, face, edge);

    // The caption loses the mark's width when a sort mark is shown.
    QRect textArea = captionArea;
    const QImage *mark = nullptr;
    if (column->SortType() == TListGridSortType::stAscending)
        mark = &gridGlyph(GridGlyph::SortAscending);
    else if (column->SortType() == TListGridSortType::stDescending)
        mark = &gridGlyph(GridGlyph::SortDescending);
    // In a cell no wider than the mark the caption keeps its full area, as taking the mark's width
    // off would leave it nothing.
    if (mark && cell.width() > mark->width())
        textArea.setRight(textArea.right() - mark->width());
    if (pressed)
        textArea.translate(1, 1);
    if (!column->Title.Caption.isEmpty()) {
        painter->setBrush(Qt::NoBrush);
        painter->setFont(column->Title.Font.font);
        painter->setPen(toQColor(column->Title.Font.color));
        WriteText(*painter, textArea, 2, 2, column->Title.Caption, column->Title.Alignment,
                  TListGridTextEllipsis::teNone, ex.has(ExOption::eoTitleWordWrap), false);
    }
    if (mark) {
        // Four pixels stay free on the right: with cell.right() at 99 and a mark 8 wide, x is 88
        // and the mark covers 88 to 95.
        const int x = cell.right() - 4 - mark->width() + 1;
        const int y = captionArea.top() + (captionArea.height() - mark->height()) / 2;
        DrawBitmapTransparent(*painter, x, y, *mark, clSilver);
        if (!column->SortCaption().isEmpty()) {
            QFont small(QStringLiteral("Small Fonts"));
            small.setPointSize(5);
            painter->setFont(small);
            painter->setPen(toQColor(column->Title.Font.color));
            const QRect captionRect(x - 12, y, 12, mark->height());
            painter->drawText(captionRect, Qt::AlignCenter, column->SortCaption());
        }
    }
    painter->restore();
    // Runs once the painter is restored, after the title is drawn. It gets the column's index in
    // the collection, which can differ from the section number.
    if (grid_->OnDrawColumnTitle)
        grid_->OnDrawColumnTitle(grid_, rect, column->Index(), const_cast<TListGridColumn *>(column));
}

bool ListGridHeader::viewportEvent(QEvent *event)
{
    if (!grid_)
        return QHeaderView::viewportEvent(event);
    const ExOptions ex = grid_->GetExOptions();
    if (event->type() != QEvent::ToolTip || (!ex.has(ExOption::eoCellHint) && grid_->HintField().isEmpty()))
        return QHeaderView::viewportEvent(event);
    // A title shows its caption as a hint only when the caption does not fit its column.
    auto *help = static_cast<QHelpEvent *>(event);
    const int logical = logicalIndexAt(help->pos());
    const TListGridColumn *column = grid_->ColumnOfSection(logical);
    if (!grid_->model() || !column) {
        QToolTip::hideText();
        return true;
    }
    const QString caption = column->Title.Caption;
    // A caption exactly as wide as its section counts as not fitting, because the text margins
    // take some of that width.
    if (QFontMetrics(grid_->font()).horizontalAdvance(caption) >= sectionSize(logical)) {
        // Qt hides the tip when the mouse leaves this rectangle, so moving on to the next title
        // ends the hint.
        const QRect cell(sectionViewportPosition(logical) - 1, -1, sectionSize(logical) + 2, height() + 2);
        QToolTip::showText(viewport()->mapToGlobal(cell.topLeft()), caption, viewport(), cell);
    } else {
        QToolTip::hideText();
    }
    return true;
}

bool ListGridHeader::onSizingEdge(int x) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int logical = logicalIndexAt(x);
    if (logical < 0)
        return false;
    const int start = sectionViewportPosition(logical);
    const int end = start + sectionSize(logical);
    // Both edges of a section count. With a margin of 4, a section from 100 to 149 is gripped at
    // 100 to 103 and at 146 to 149.
    return x - start < margin || end - x <= margin;
}

void ListGridHeader::mousePressEvent(QMouseEvent *event)
{
    if (!grid_) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    const int logical = logicalIndexAt(x);
    // The order of the test matters: onSizingEdge is false when no section lies at x, so
    // sectionResizeMode is not asked about section -1. The assignment also drops a flag left by a
    // resize made in code.
    sizingOrMoving_ = onSizingEdge(x) && sectionResizeMode(logical) == QHeaderView::Interactive;
    leftPressOnTitle_ = false;
    if (grid_->model() && grid_->GetExOptions().has(ExOption::eoTitleButtons) && logical >= 0 &&
        !sizingOrMoving_) {
        if (event->button() == Qt::RightButton && grid_->Options().has(GridOption::dgColumnResize)) {
            // Titles are dragged with the right button; it stands for the left one from here on.
            rightDrag_ = true;
            // The base class starts a move on a left press, so it is handed a copy of the event
            // with the button exchanged. rightDrag_ makes the release do the same.
            QMouseEvent left(event->type(), event->position(), event->globalPosition(), Qt::LeftButton,
                             Qt::LeftButton, event->modifiers());
            QHeaderView::mousePressEvent(&left);
            leftPressOnTitle_ = true;
            return;
        }
        if (event->button() == Qt::LeftButton) {
            bool enabled = true;
            if (grid_->OnCheckButton)
                grid_->OnCheckButton(
                    grid_, grid_->ColumnOfSection(logical) ? grid_->ColumnOfSection(logical)->Index() : -1,
                    enabled);
            // A refused press leaves pressed_ at -1 and leftPressOnTitle_ false, so its release
            // does not become a title click.
            if (!enabled) {
                QApplication::beep();
                return;
            }
            // The grab brings the release here even when the mouse is let go outside the header;
            // mouseReleaseEvent gives the mouse back. The base class does not see this press, so a
            // held button starts no move.
            grabMouse();
            pressed_ = logical;
            mouseOverPressed_ = true;
            viewport()->update();
            return;
        }
    }
    if (event->button() == Qt::LeftButton)
        leftPressOnTitle_ = true;
    QHeaderView::mousePressEvent(event);
}

void ListGridHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (!grid_) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    if (pressed_ >= 0) {
        // The button looks pressed just while the mouse is over the held title; a repaint is asked
        // for when that changes, not on each move.
        const bool over = logicalIndexAt(event->position().toPoint()) == pressed_ &&
                          viewport()->rect().contains(event->position().toPoint());
        if (over != mouseOverPressed_) {
            mouseOverPressed_ = over;
            viewport()->update();
        }
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void ListGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (!grid_) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (pressed_ >= 0) {
        // The held state is cleared before titleClicked, so whatever that call sets off finds no
        // button held. A release of another button also ends the hold, but without a click.
        const int held = pressed_;
        releaseMouse();
        pressed_ = -1;
        mouseOverPressed_ = false;
        viewport()->update();
        if (event->button() == Qt::LeftButton && logicalIndexAt(pos) == held &&
            viewport()->rect().contains(pos))
            grid_->titleClicked(held);
        return;
    }
    // Worked out before the next block clears rightDrag_, otherwise a right-button release would
    // no longer count as the left one.
    const bool wasLeft =
        event->button() == Qt::LeftButton || (rightDrag_ && event->button() == Qt::RightButton);
    if (rightDrag_ && event->button() == Qt::RightButton) {
        rightDrag_ = false;
        QMouseEvent left(event->type(), event->position(), event->globalPosition(), Qt::LeftButton,
                         Qt::NoButton, event->modifiers());
        QHeaderView::mouseReleaseEvent(&left);
    } else {
        QHeaderView::mouseReleaseEvent(event);
    }
    // A release that ends a column resize or move is not a title click; nor is one outside the titles.
    if (wasLeft && leftPressOnTitle_ && !sizingOrMoving_ && viewport()->rect().contains(pos)) {
        const int logical = logicalIndexAt(pos);
        if (logical >= 0)
            grid_->titleClicked(logical);
    }
    leftPressOnTitle_ = false;
    sizingOrMoving_ = false;
}

} // namespace controls

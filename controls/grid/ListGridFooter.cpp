// The footer strip is painted off-screen and copied in one step.
#include "controls/grid/ListGridFooter.h"

#include "controls/Colors.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/TListGrid.h"

#include <QHeaderView>
#include <QPainter>

namespace controls {

// Paints a strip of footer boxes that line up with the grid's columns. Each repaint fills an image
// of the widget's size with the footer colour, walks the header's sections in visual order, lets
// the grid's handler or the default code draw each visible column, and copies the image to the
// widget. Positions and widths are read from the grid's headers at paint time, so a change there
// needs just a repaint here.
ListGridFooter::ListGridFooter(TListGrid *grid) : QWidget(grid), grid_(grid) {}

void ListGridFooter::paintEvent(QPaintEvent *)
{
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(toQColor(grid_->FooterColor()));
    {
        QPainter p(&buffer);
        p.setFont(grid_->Font().font);
        const QHeaderView *header = grid_->horizontalHeader();
        const int offset = grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0;
        const TListGridGradientDraw &gradient = grid_->GridStyle().Gradient(TListGridStyle::Footer);
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (header->isSectionHidden(logical))
                continue;
            TListGridColumn *column = grid_->ColumnOfSection(logical);
            const int w = header->sectionSize(logical);
            if (!column || w <= 0)
                continue;
            // Two pixels stay free above and below: a strip 21 pixels high gives a box of 17.
            QRect cell(offset + header->sectionViewportPosition(logical), 2, w - 1, height() - 4);
            if (cell.right() < offset || cell.left() > width())
                continue;
            QString text = column->FooterValue().toString();
            bool defaultDrawing = true;
            p.save();
            // A column scrolled partly to the left would otherwise paint into the space under the
            // indicator.
            p.setClipRect(QRect(offset, 0, width() - offset, height()));
            if (grid_->OnDrawFooterCell)
                grid_->OnDrawFooterCell(grid_, p, cell, column, text, defaultDrawing);
            // Tested after the handler, which may have drawn the cell itself or changed the text.
            if (defaultDrawing && !text.isEmpty()) {
                if (gradient.Active())
                    GradientFill(p, cell, gradient.StartColor(), 255, gradient.Direction(),
                                 gradient.EndColor());
                else
                    p.fillRect(cell, toQColor(grid_->FooterColor()));
                drawEdge(p, cell, EdgeKind::SunkenInner);
                p.setBrush(Qt::NoBrush);
                p.setPen(toQColor(grid_->Font().color));
                WriteText(p, cell.adjusted(2, 0, -2, 0), 0, 0, text, column->Alignment,
                          TListGridTextEllipsis::teNone, false, false);
            }
            p.restore();
        }
    }
    // The inner painter has ended with its scope, so the image is complete here.
    QPainter out(this);
    out.drawImage(0, 0, buffer);
}

} // namespace controls

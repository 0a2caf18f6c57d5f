// Paints the data cells of the list grid: row colours, highlight, check boxes, glyphs, pictures,
// grouping bands, the painted column kinds and the cell text.
#pragma once

#include <QStyledItemDelegate>

namespace controls {

class TListGrid;

class ListGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ListGridDelegate(TListGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TListGrid *grid_;
};

// The rectangle a picture of the given size takes in a cell: the cell's height with the picture's
// proportions, narrowed to the cell's width when wider, centred.
QRect pictureRect(const QSize &picture, const QRect &cell);

} // namespace controls

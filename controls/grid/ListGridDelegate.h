// Paints the data cells of the list grid: row colours, highlight, check boxes, glyphs, pictures,
// grouping bands, the painted column kinds and the cell text.
#pragma once

#include <QComboBox>
#include <QPointer>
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
    // A lookup field or a column with a pick list edits in a drop-down list; other cells as the
    // view edits them.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Drops down the list of the drop-down editor created last, when it is still open.
    void dropDownEditor();

private:
    TListGrid *grid_;
    mutable QPointer<QComboBox> lastList_;
};

// The rectangle a picture of the given size takes in a cell: the cell's height with the picture's
// proportions, narrowed to the cell's width when wider, centred.
QRect pictureRect(const QSize &picture, const QRect &cell);

} // namespace controls

// The indicator column of the list grid: current-row and selection marks, check boxes, row numbers.
#pragma once

#include <QHeaderView>

namespace controls {

class TListGrid;

class ListGridIndicator : public QHeaderView
{
    Q_OBJECT

public:
    explicit ListGridIndicator(TListGrid *grid);

    QSize sizeHint() const override;
    // The grid is being destroyed: from here on the header answers as a plain header.
    void detach() { grid_ = nullptr; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TListGrid *grid_;
};

} // namespace controls

// The title row of the list grid: band captions over the titles, sort marks, title buttons,
// and title clicks handed to the form without any sorting.
#pragma once

#include <QHeaderView>

namespace controls {

class TListGrid;

class ListGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit ListGridHeader(TListGrid *grid);

    QSize sizeHint() const override;
    // The grid is being destroyed: from here on the header answers as a plain header.
    void detach() { grid_ = nullptr; }
    // The rectangle of the band over a section: it spans the adjacent sections of the same band.
    QRect bandRect(int logical, const QRect &sectionRect) const;
    int pressedSection() const { return pressed_; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool onSizingEdge(int x) const;

    TListGrid *grid_;
    int pressed_ = -1; // held title button
    bool mouseOverPressed_ = false;
    bool rightDrag_ = false;
    bool leftPressOnTitle_ = false;
    bool sizingOrMoving_ = false;
};

} // namespace controls

// The balloon hint's description text (quoted key=value items) and its placement rules: room
// around the anchor, corner choice, window size, position and outline.
#pragma once

#include <QList>
#include <QPair>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

namespace controls {

inline constexpr int kBalloonPointer = 20; // the pointer is 20 pixels wide and high
inline constexpr int kBalloonMargin = 10;
inline constexpr int kBalloonLowerPanelTop = 22;

using BalloonItems = QList<QPair<QString, QString>>;

// Items joined by ";", each "key=value" in single quotes with inner quotes doubled.
QString encodeBalloonItems(const BalloonItems &items);
BalloonItems parseBalloonItems(const QString &description);
QString balloonItem(const BalloonItems &items, const QString &key);

// Corners: 0 above-left, 1 above-right, 2 below-left, 3 below-right of the tip.
struct BalloonRoom
{
    int left = 0, right = 0, above = 0, below = 0;
    int width(int corner) const { return corner == 0 || corner == 2 ? left : right; }
    int height(int corner) const { return corner < 2 ? above : below; }
};

// Room in the four directions from the anchor (the control's centre or the given point), with the
// control's half size (0 without a control), on a screen of the given size (origin 0, 0).
BalloonRoom balloonRoom(QPoint anchor, QSize half, QSize screen);

// The corner whose quadrant has the largest area (left-above, left-below, right-above, right-below;
// the first of equal areas wins).
int largestQuadrantCorner(const BalloonRoom &room);

// The first corner, from the preferred one on in cyclic order, where the panel fits; the largest
// quadrant's corner when none does.
int chooseBalloonCorner(const BalloonRoom &room, QSize panel, int preferred);

// Where the pointer's tip goes: the given point, or the control's edge facing the corner.
QPoint balloonTip(int corner, QPoint point, const QRect &control);

// Client size of the window around a panel, its top-left on the screen and the panel's top.
QSize balloonWindowSize(int corner, QSize panel);
QPoint balloonWindowPos(int corner, QPoint tip, QSize window);
int balloonPanelTop(int corner);

// The rounded body united with the pointer triangle.
QRegion balloonShape(int corner, QSize window);
QPolygon balloonPointer(int corner, QSize window);
QRect balloonBody(int corner, QSize window);

} // namespace controls

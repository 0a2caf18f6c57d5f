// Placement arithmetic of the balloon hint, kept apart from the window so it is tested on numbers.
#include "controls/BalloonLayout.h"

#include <QPainterPath>
#include <QStringList>
#include <algorithm>

namespace controls {

// Converts balloon descriptions between text and key/value items, and computes where a balloon
// goes and what outline it has. For placement, balloonRoom measures the space around the anchor,
// chooseBalloonCorner picks a corner from it, and balloonTip, balloonWindowSize and
// balloonWindowPos turn that corner into a tip, a size and a screen position. balloonBody and
// balloonPointer give the two parts that balloonShape unites. The functions keep no state, so the
// same corner and window size must be passed along to make the parts line up.
QString encodeBalloonItems(const BalloonItems &items)
{
    QStringList quoted;
    for (const auto &item : items) {
        QString text = item.first + QLatin1Char('=') + item.second;
        // Doubling the quotes lets the parser tell an inner quote from the closing one: the value
        // it's under the key a becomes 'a=it''s'.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        quoted << QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    return quoted.join(QLatin1Char(';'));
}

// Reads quoted and bare items alike: 'a=it''s';b yields a with it's, and b with an empty value. A
// semicolon inside quotes belongs to the text, and a missing closing quote makes the item run to
// the end.
BalloonItems parseBalloonItems(const QString &description)
{
    BalloonItems items;
    int i = 0;
    const int n = int(description.size());
    while (i < n) {
        QString text;
        if (description.at(i) == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (description.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && description.at(i + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += description.at(i++);
            }
            // Whatever stands between the closing quote and the next semicolon is dropped.
            while (i < n && description.at(i) != QLatin1Char(';'))
                ++i;
        } else {
            while (i < n && description.at(i) != QLatin1Char(';'))
                text += description.at(i++);
        }
        ++i; // the separator
        // The split is at the first equals sign, so a value may contain more of them but a key may
        // not. Empty items, as between two adjacent semicolons, are skipped.
        const int eq = text.indexOf(QLatin1Char('='));
        if (eq >= 0)
            items.append({text.left(eq), text.mid(eq + 1)});
        else if (!text.isEmpty())
            items.append({text, QString()});
    }
    return items;
}

// The first of several equal keys wins. A missing key and a parsed item without an equals sign
// both give an empty string.
QString balloonItem(const BalloonItems &items, const QString &key)
{
    for (const auto &item : items)
        if (item.first == key)
            return item.second;
    return QString();
}

BalloonRoom balloonRoom(QPoint anchor, QSize half, QSize screen)
{
    BalloonRoom r;
    // Sideways the pointer width is added, because the window reaches that far past the tip;
    // vertically it is subtracted, because the pointer takes up height. For anchor (100, 100), no
    // control and an 800 x 600 screen, the room is 110 left, 710 right, 70 above and 470 below.
    r.left = anchor.x() - half.width() + kBalloonPointer - kBalloonMargin;
    r.right = screen.width() - anchor.x() - half.width() + kBalloonPointer - kBalloonMargin;
    r.above = anchor.y() - half.height() - kBalloonPointer - kBalloonMargin;
    r.below = screen.height() - anchor.y() - half.height() - kBalloonPointer - kBalloonMargin;
    return r;
}

int largestQuadrantCorner(const BalloonRoom &room)
{
    // The products follow the order in which ties are decided, not the corner numbers, so
    // corners[] must be kept in step with them.
    const long long areas[] = {
        (long long)room.left * room.above,  // corner 0
        (long long)room.left * room.below,  // corner 2
        (long long)room.right * room.above, // corner 1
        (long long)room.right * room.below, // corner 3
    };
    const int corners[] = {0, 2, 1, 3};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (areas[i] > areas[best])
            best = i;
    return corners[best];
}

int chooseBalloonCorner(const BalloonRoom &room, QSize panel, int preferred)
{
    // A preference outside 0 to 3 starts at corner 0, while 2 gives the order 2, 3, 0, 1.
    const int start = preferred >= 0 && preferred < 4 ? preferred : 0;
    for (int k = 0; k < 4; ++k) {
        const int corner = (start + k) % 4;
        if (panel.width() <= room.width(corner) && panel.height() <= room.height(corner))
            return corner;
    }
    return largestQuadrantCorner(room);
}

QPoint balloonTip(int corner, QPoint point, const QRect &control)
{
    if (control.isNull())
        return point;
    // left() + width() lies one past QRect::right(): a control at 10 with width 50 gives 60, not
    // 59.
    const int x = corner == 0 || corner == 2 ? control.left() : control.left() + control.width();
    const int y = corner < 2 ? control.top() : control.top() + control.height();
    return QPoint(x, y);
}

int balloonPanelTop(int corner)
{
    return corner < 2 ? 0 : kBalloonLowerPanelTop;
}

// A 200 x 100 panel gives 201 x 119 above the tip and 201 x 123 below it; in both cases
// balloonBody is then 101 high. The minimum width of 41 keeps the pointer's x coordinates, which
// reach 40 from one side, inside the window.
QSize balloonWindowSize(int corner, QSize panel)
{
    const int w = panel.width() + 1;
    const int h =
        corner < 2 ? panel.height() + kBalloonPointer - 1 : balloonPanelTop(corner) + panel.height() + 1;
    return QSize(std::max(w, 41), std::max(h, 22));
}

// The offsets put the pointer's vertex exactly on the tip: (w - 20, h) for corner 0, (20, 2) for
// corner 3. They must change together with balloonPointer.
QPoint balloonWindowPos(int corner, QPoint tip, QSize window)
{
    const int left =
        corner == 0 || corner == 2 ? tip.x() - (window.width() - kBalloonPointer) : tip.x() - kBalloonPointer;
    const int top = corner < 2 ? tip.y() - window.height() : tip.y() - 2;
    return QPoint(left, top);
}

QRect balloonBody(int corner, QSize window)
{
    const int w = window.width(), h = window.height();
    // Above the tip the body ends 18 pixels from the bottom while the pointer starts at h - 20, so
    // the two overlap and unite into one outline.
    return corner < 2 ? QRect(0, 0, w, h - 18)
                      : QRect(0, kBalloonLowerPanelTop, w, h - kBalloonLowerPanelTop);
}

QPolygon balloonPointer(int corner, QSize window)
{
    const int w = window.width(), h = window.height();
    switch (corner) {
    case 0:
        return QPolygon({QPoint(w - 40, h - 20), QPoint(w - 20, h), QPoint(w - 20, h - 20)});
    case 1:
        return QPolygon({QPoint(20, h - 20), QPoint(20, h), QPoint(40, h - 20)});
    case 2:
        return QPolygon({QPoint(w - 20, 2), QPoint(w - 20, 22), QPoint(w - 40, 22)});
    default:
        return QPolygon({QPoint(20, 2), QPoint(20, 22), QPoint(40, 22)});
    }
}

QRegion balloonShape(int corner, QSize window)
{
    QPainterPath body;
    // A corner ellipse of 7 x 7 pixels.
    body.addRoundedRect(QRectF(balloonBody(corner, window)), 3.5, 3.5);
    QPainterPath pointer;
    pointer.addPolygon(QPolygonF(balloonPointer(corner, window)));
    pointer.closeSubpath();
    return QRegion(body.united(pointer).toFillPolygon().toPolygon());
}

} // namespace controls

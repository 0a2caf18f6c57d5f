// Maps the desktop's system colour indexes onto Qt palette roles.
#include "controls/Colors.h"

#include <QGuiApplication>

namespace controls {

namespace {

QColor systemColor(int index, const QPalette &p)
{
    switch (index) {
    case 0: // scroll bar
        return p.color(QPalette::Mid);
    case 1: // desktop
        return QColor(0, 0, 0);
    case 2:  // active caption
    case 13: // selection
    case 27: // active caption gradient
    case 29: // menu selection
        return p.color(QPalette::Highlight);
    case 3: // inactive caption
    case 28:
        return p.color(QPalette::Inactive, QPalette::Highlight);
    case 4:  // menu
    case 30: // menu bar
        return p.color(QPalette::Window);
    case 5: // window background
        return p.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3-D dark shadow
        return p.color(QPalette::Shadow);
    case 7: // menu text
    case 8: // window text
        return p.color(QPalette::WindowText);
    case 9:  // caption text
    case 14: // selected text
        return p.color(QPalette::HighlightedText);
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
        return p.color(QPalette::Button);
    case 12: // application workspace
        return p.color(QPalette::Dark);
    case 16: // button shadow
        return p.color(QPalette::Dark);
    case 17: // grey text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return p.color(QPalette::ButtonText);
    case 19: // inactive caption text
        return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 22: // 3-D light
        return p.color(QPalette::Midlight);
    case 23: // tooltip text
        return p.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return p.color(QPalette::ToolTipBase);
    case 26: // hot-tracked item
        return p.color(QPalette::Link);
    default:
        return p.color(QPalette::Window);
    }
}

} // namespace

QColor toQColor(TColor c, const QPalette &palette)
{
    if (c == clNone)
        return QColor();
    if (isSystemColor(c))
        return systemColor(int(c & 0xFF), palette);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor toQColor(TColor c)
{
    return toQColor(c, QGuiApplication::instance() ? QGuiApplication::palette() : QPalette());
}

TColor fromQColor(const QColor &c)
{
    if (!c.isValid())
        return clNone;
    return rgbColor(c.red(), c.green(), c.blue());
}

TColor resolveRgb(TColor c, const QPalette &palette)
{
    if (c == clNone)
        return clNone;
    if (!isSystemColor(c))
        return c & 0x00FFFFFFu;
    return fromQColor(toQColor(c, palette));
}

} // namespace controls

// System colours resolve through one fixed table of stock desktop values, not through the Qt
// palette: the grid's tests pin those values (button face 240,240,240, window white), renders then
// come out the same on every workstation and under the offscreen platform of the tests, and a
// control never mixes a palette colour with a fixed one in the same picture.
#include "controls/Colors.h"

#include <array>

namespace controls {

namespace {

constexpr std::array<std::uint32_t, 31> kSystemRgb = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 desktop
    0x99B4D1, // 2 active caption
    0xBFCDDB, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xF4F7FC, // 11 inactive border
    0xABABAB, // 12 application workspace
    0x0078D7, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3-D dark shadow
    0xE3E3E3, // 22 3-D light
    0x000000, // 23 info text
    0xFFFFE1, // 24 info background
    0x000000, // 25 unused
    0x0066CC, // 26 hot light
    0xB9D1EA, // 27 gradient active caption
    0xD7E4F2, // 28 gradient inactive caption
    0x3399FF, // 29 menu highlight
    0xF0F0F0, // 30 menu bar
};

} // namespace

QColor toQColor(TColor c)
{
    if (c == clNone)
        return QColor();
    if (isSystemColor(c)) {
        const unsigned index = c & 0xFFu;
        // The table is written 0xRRGGBB, as the desktop documents its colours.
        const std::uint32_t rgb = index < kSystemRgb.size() ? kSystemRgb[index] : 0;
        return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor fromQColor(const QColor &c)
{
    if (!c.isValid())
        return clNone;
    return rgbColor(c.red(), c.green(), c.blue());
}

TColor resolveRgb(TColor c)
{
    if (c == clNone)
        return clNone;
    if (!isSystemColor(c))
        return c & 0x00FFFFFFu;
    return fromQColor(toQColor(c));
}

} // namespace controls

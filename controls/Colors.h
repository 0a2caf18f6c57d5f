// The program's 32-bit colour values (0x00BBGGRR, system colours 0xFF0000nn, clNone)
// and their resolution to QColor; every control draws and blends resolved colours only.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace controls {

using TColor = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;

// System colours carry the index of the desktop colour in their low byte.
inline constexpr TColor clSystemFlag = 0xFF000000;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowFrame = 0xFF000006;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnHighlight = 0xFF000014;

constexpr TColor rgbColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

constexpr bool isSystemColor(TColor c)
{
    return (c & 0xFF000000u) == clSystemFlag;
}

// Resolves a colour to RGB: plain colours by their low three bytes, system colours through the
// matching palette role. clNone resolves to an invalid QColor so callers can test for it.
QColor toQColor(TColor c, const QPalette &palette);
QColor toQColor(TColor c);

// The plain 0x00BBGGRR value of a resolved colour.
TColor fromQColor(const QColor &c);

// Resolved plain value of any colour (system colours looked up in the palette).
TColor resolveRgb(TColor c, const QPalette &palette);

} // namespace controls

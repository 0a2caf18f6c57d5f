// The program's 32-bit colour values (0x00BBGGRR, system colours 0xFF0000nn, clNone) and their
// resolution to RGB; every control and the list grid draw and blend resolved colours only.
#pragma once

#include <QColor>
#include <cstdint>

namespace controls {

using TColor = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
// Transparent colour meaning "take the bitmap's bottom-left pixel".
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;

// System colours carry the index of the desktop colour in their low byte.
inline constexpr TColor clSystemFlag = 0xFF000000;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowFrame = 0xFF000006;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clHighlightText = 0xFF00000E;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor cl3DLight = 0xFF000016;
inline constexpr TColor clInfoBk = 0xFF000018;

constexpr TColor rgbColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

constexpr bool isSystemColor(TColor c)
{
    return (c & 0xFF000000u) == clSystemFlag;
}

// Resolves a colour to RGB: plain colours by their low three bytes, system colours by the values
// of a stock desktop (see Colors.cpp for why not the Qt palette). clNone resolves to an invalid
// QColor so callers can test for it.
QColor toQColor(TColor c);

// The plain 0x00BBGGRR value of a resolved colour (an invalid QColor gives clNone).
TColor fromQColor(const QColor &c);

// Resolved plain value of any colour; clNone stays clNone.
TColor resolveRgb(TColor c);

} // namespace controls

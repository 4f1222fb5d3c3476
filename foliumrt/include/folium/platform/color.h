#pragma once
// Colours as the document model holds them: 0x00BBGGRR in a 32-bit signed value.
// Negative values are not colours of their own: 0x80000000 | n refers to the
// platform's system colour n (window background, button face, ...), and clNone
// (-1) means "nothing to paint". ColorToRGB turns any of them into plain RGB.

#include <cstdint>

#include <folium/export.h>

namespace folium {

using TColor = int32_t;

// Plain colours, 0x00BBGGRR.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

// No colour: backgrounds and fills with a negative colour are not painted.
inline constexpr TColor clNone = -1;

// References to the system colours of the desktop theme.
inline constexpr TColor SystemColor(int index) noexcept {
  return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}
inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

// A plain 0x00BBGGRR value for any colour: system-colour references take the
// fixed colours of a classic light desktop theme (clWindow white, clBtnFace
// light grey, clWindowText black), clNone becomes white (the paper: there is
// nothing to paint), other negative values black; non-negative values pass
// unchanged.
FOLIUM_API TColor ColorToRGB(TColor color) noexcept;

// The red, green and blue parts of a plain colour.
inline constexpr uint8_t GetRValue(TColor color) noexcept { return static_cast<uint8_t>(color & 0xFF); }
inline constexpr uint8_t GetGValue(TColor color) noexcept { return static_cast<uint8_t>((color >> 8) & 0xFF); }
inline constexpr uint8_t GetBValue(TColor color) noexcept { return static_cast<uint8_t>((color >> 16) & 0xFF); }
inline constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

}  // namespace folium

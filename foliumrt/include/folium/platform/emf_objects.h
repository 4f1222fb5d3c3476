#pragma once
// The drawing objects and settings of enhanced metafiles as TMetafileCanvas
// takes them: points and sizes in logical units, the world transform, pens,
// brushes, fonts, stock objects, mapping modes and the constants that go with
// them, numbered as the EMF format numbers them.

#include <cstdint>
#include <memory>
#include <vector>

#include <folium/export.h>
#include <folium/platform/color.h>
#include <folium/platform/font_services.h>

namespace folium {

struct FOLIUM_API TEmfPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TEmfPoint&, const TEmfPoint&) = default;
};

struct FOLIUM_API TEmfSize {
  int32_t Cx = 0;
  int32_t Cy = 0;
};

// A 2-D affine transform as the format stores it: x' = x*eM11 + y*eM21 + eDx,
// y' = x*eM12 + y*eM22 + eDy.
struct FOLIUM_API TXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  friend bool operator==(const TXForm&, const TXForm&) = default;
};

// Pen styles (low bits), end caps (0xF00), joins (0xF000) and the geometric flag.
inline constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                          PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8;
inline constexpr uint32_t PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200;
inline constexpr uint32_t PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000;
inline constexpr uint32_t PS_GEOMETRIC = 0x10000;
// Brush styles.
inline constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5;
// Stock objects, selected with the high bit set.
inline constexpr uint32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                          NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10,
                          ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14,
                          DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18,
                          DC_PEN = 19;
inline constexpr uint32_t kStockObject = 0x80000000u;
// Mapping modes.
inline constexpr uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                          MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Polygon fill modes and arc directions.
inline constexpr uint32_t ALTERNATE = 1, WINDING = 2;
inline constexpr uint32_t AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
// ModifyWorldTransform modes.
inline constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;

// The fields of a pen that painting needs (simple and extended pens alike).
struct FOLIUM_API TEmfPen {
  uint32_t Style = PS_SOLID;  // PS_* with cap, join and type bits
  int32_t Width = 0;          // logical units; 0 is one device pixel
  TColor Color = clBlack;
  std::vector<uint32_t> UserStyle = {};  // PS_USERSTYLE: dash and gap lengths, logical units
};

struct FOLIUM_API TEmfBrush {
  uint32_t Style = BS_SOLID;
  TColor Color = clWhite;  // solid and hatched: the colour; colour patterns: their average colour
  uint32_t Hatch = 0;
  // Monochrome patterns paint their 0 bits in the text colour and their 1 bits
  // in the background colour; Ink is the share of 0 bits.
  bool Mono = false;
  double Ink = 0;
  // Monochrome patterns small enough to tile: Width x Height cells row by row
  // from the top, 1 where the pattern has a 0 bit (the text colour's cells).
  int32_t PatternWidth = 0;
  int32_t PatternHeight = 0;
  std::shared_ptr<const std::vector<uint8_t>> PatternInk = {};
};

// Hatch styles.
inline constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                          HS_DIAGCROSS = 5;

// A logical font description (the format's 92-byte LOGFONTW) is the platform's
// font description record.
using TEmfLogFont = TLogFont;

}  // namespace folium

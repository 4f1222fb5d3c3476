#pragma once
// Page size and margins in whole millimetres, with the standard paper sizes.
// The setters keep the page usable: at least 10 mm wide and high, at most
// 5080 mm (14,400 points, the largest page PDF readers accept), no negative
// margin, and margins that leave at least 10 mm of width and height.
//
// What the margins measure depends on EdgeMargins. Off (the default, and what
// documents made so far are laid out by): every band of the page (the header,
// each body section, the footer) takes all four margins as its own padding, so
// the top and bottom margins recur between the bands. On: each margin is
// measured once from the paper's edge: the top one to the header's top (to the
// body's first line when the header is empty), the side ones to the text, the
// bottom one to the footer's bottom (to the body's end when the footer is
// empty); a header or footer with content keeps BandSpacing from the body.

#include <cstdint>

#include <folium/export.h>

namespace folium {

enum TFoliumPageSize : uint8_t { psCustom, psA4, psLetter, psLegal };

enum TFoliumOrientation : uint8_t { poPortrait, poLandscape };

class FOLIUM_API TFoliumPageInfo {
 public:
  TFoliumPageInfo();

  TFoliumPageSize GetSize() const noexcept { return FSize; }
  int32_t GetWidth() const noexcept { return FWidth; }
  int32_t GetHeight() const noexcept { return FHeight; }
  int32_t GetMarginLeft() const noexcept { return FMarginLeft; }
  int32_t GetMarginRight() const noexcept { return FMarginRight; }
  int32_t GetMarginTop() const noexcept { return FMarginTop; }
  int32_t GetMarginBottom() const noexcept { return FMarginBottom; }

  // A named size sets both dimensions; psCustom keeps them.
  void SetSize(TFoliumPageSize Value);
  // A new width or height makes the size psCustom and clamps the margins again.
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  void SetMarginLeft(int32_t Value);
  void SetMarginRight(int32_t Value);
  void SetMarginTop(int32_t Value);
  void SetMarginBottom(int32_t Value);

  // Landscape when the page is wider than high. Setting it turns the page
  // (width and height swap, margins stay on their sides) when it is not so
  // already; a square page counts as portrait and turns into nothing else.
  TFoliumOrientation GetOrientation() const noexcept { return FWidth > FHeight ? poLandscape : poPortrait; }
  void SetOrientation(TFoliumOrientation Value);

  // Margins measured once from the paper's edge (see above); off by default.
  bool GetEdgeMargins() const noexcept { return FEdgeMargins; }
  void SetEdgeMargins(bool Value) noexcept { FEdgeMargins = Value; }
  // Millimetres between a header with content and the body, and between the
  // body and a footer with content, with edge margins; 5 by default, at least
  // 0 and at most the page's largest side.
  int32_t GetBandSpacing() const noexcept { return FBandSpacing; }
  void SetBandSpacing(int32_t Value);

  // Copies all the values into Dest as they are, without clamping.
  void AssignTo(TFoliumPageInfo& Dest) const noexcept;

 private:
  TFoliumPageSize FSize = psCustom;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FMarginLeft = 0;
  int32_t FMarginRight = 0;
  int32_t FMarginTop = 0;
  int32_t FMarginBottom = 0;
  int32_t FBandSpacing = 5;
  bool FEdgeMargins = false;
};

// The largest page side the setters allow, in millimetres: 14,400 points.
inline constexpr int32_t kMaxPageMillimetres = 5080;

// Millimetres to points, truncating (A4 is 595 x 841 points). Computed in 64
// bits, so that no value can overflow on the way.
constexpr int32_t MillimetresToPoints(int32_t mm) noexcept {
  return static_cast<int32_t>(int64_t{mm} * 720 / 254);
}

}  // namespace folium

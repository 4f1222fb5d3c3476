#pragma once
// Page size and margins in whole millimetres, with the standard paper sizes.
// The setters keep the page usable: at least 10 mm wide and high, at most
// 5080 mm (14,400 points, the largest page PDF readers accept), no negative
// margin, and margins that leave at least 10 mm of width and height.

#include <cstdint>

#include <folium/export.h>

namespace folium {

enum TFoliumPageSize : uint8_t { psCustom, psA4, psLetter, psLegal };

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

  // Copies all seven values into Dest as they are, without clamping.
  void AssignTo(TFoliumPageInfo& Dest) const noexcept;

 private:
  TFoliumPageSize FSize = psCustom;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FMarginLeft = 0;
  int32_t FMarginRight = 0;
  int32_t FMarginTop = 0;
  int32_t FMarginBottom = 0;
};

// The largest page side the setters allow, in millimetres: 14,400 points.
inline constexpr int32_t kMaxPageMillimetres = 5080;

// Millimetres to points, truncating (A4 is 595 x 841 points). Computed in 64
// bits, so that no value can overflow on the way.
constexpr int32_t MillimetresToPoints(int32_t mm) noexcept {
  return static_cast<int32_t>(int64_t{mm} * 720 / 254);
}

}  // namespace folium

#pragma once
// Small geometric records shared by the layout, the PDF writer and the platform layer.

#include <cstdint>

#include <folium/export.h>

namespace folium {

struct FOLIUM_API TPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct FOLIUM_API TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// What a piece of the layout is in a tagged document's structure tree. kAuto
// takes it from the kind of atom (a text sequence is a paragraph, a picture a
// figure, a table a table of rows and cells); kNone makes an atom a mere
// container whose content belongs to the element around it. The roles of
// lists, their items, labels and bodies are for the atoms that build lists.
enum class TTagRole : uint8_t {
  kAuto, kNone, kDocument, kSect, kP, kH1, kH2, kH3, kH4, kH5, kH6,
  kTable, kTHead, kTBody, kTFoot, kTR, kTH, kTD, kFigure, kLink, kSpan,
  kL, kLI, kLbl, kLBody, kTOC, kTOCI,
};

}  // namespace folium

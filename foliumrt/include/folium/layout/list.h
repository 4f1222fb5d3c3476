#pragma once
// Bulleted and numbered lists. A list is a paragraph of the cell it is added
// to: a borderless table of two columns, the markers' and the items', one row
// per item. The marker column is the hanging indent: each marker ends a gap
// short of the items' column, whose left edge all the items' text shares. An
// item's cell holds any blocks (text, paragraphs, tables, pictures, nested
// lists, whose markers then hang from the item's own left edge), and items
// split between pages as rows do.

#include <cstdint>
#include <string>
#include <string_view>

#include <folium/export.h>
#include <folium/platform/font.h>

namespace folium {

class TRenderCell;
class TRenderTable;

// How items are marked: a bullet text, or the item's number in decimal,
// letters (a, b, ..., z, aa, ab, ...) or roman numerals, lower or upper case.
enum class TListStyle : uint8_t { kBullet, kDecimal, kLowerAlpha, kUpperAlpha, kLowerRoman, kUpperRoman };

// The marker of the item numbered number: bullet for kBullet, else the number
// in the style followed by a full stop ("3.", "c.", "iii."). Numbers that
// letters or roman numerals cannot write (below 1; roman above 3999) are
// written in decimal.
FOLIUM_API std::u16string ListMarker(TListStyle style, int32_t number, std::u16string_view bullet = u"\u2022");

class FOLIUM_API TRenderList {
 public:
  // The width of the marker column when none is given, points.
  static constexpr int32_t kDefaultIndent = 18;
  // The gap between a marker and its item's text, points.
  static constexpr int32_t kMarkerGap = 5;

  // Adds an empty list as a new paragraph of cell, as wide as the cell's
  // content; its markers in font, their column indent points wide. An indent
  // that leaves the items no room is refused with EFolium.
  TRenderList(TRenderCell& cell, TListStyle style, const TFont& font, int32_t indent = kDefaultIndent);

  // The number of the first item (1 unless set); set it before adding items.
  int32_t GetStart() const noexcept { return FStart; }
  void SetStart(int32_t value) noexcept { FStart = value; }
  // The text of a bullet list's markers (U+2022, a bullet, unless set).
  const std::u16string& GetBullet() const noexcept { return FBullet; }
  void SetBullet(std::u16string value) { FBullet = std::move(value); }

  // Adds an item with its marker and returns the cell that holds its content:
  // add text to it, or paragraphs, tables and lists as to any cell.
  TRenderCell* AddItem();
  int32_t Count() const noexcept { return FCount; }
  // The table the list is made of; its first column holds the markers.
  TRenderTable& Table() const noexcept { return *FTable; }

 private:
  TRenderTable* FTable;  // owned by the paragraph it was added to
  TFont FFont;
  std::u16string FBullet = u"\u2022";
  int32_t FStart = 1;
  int32_t FCount = 0;
  TListStyle FStyle;
};

}  // namespace folium

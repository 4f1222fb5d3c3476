/*
 * Builds a list as a table of two columns, the first as wide as the indent for the markers and the
 * second for the items' contents. The constructor puts the table into a new paragraph of the given
 * cell. Each added item then appends a row, numbers and places its marker, and returns the body
 * cell for the caller to fill. Roles set on the table, rows and cells describe the list in tagged
 * output.
 */
#include <folium/layout/list.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/layout/word.h>

namespace folium {

namespace {

// Widens byte by byte, which is right for ASCII only; the markers passed here are digits, a minus
// sign, letters and a full stop.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// 1 = a, 26 = z, 27 = aa, ...: letters as digits of a base without zero.
std::string Letters(int32_t number, char a) {
  std::string out;
  // For 28, 27 % 26 = 1 gives "b" and 27 / 26 = 1 goes round again to put "a" before it: "ab".
  for (int64_t n = number; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>(a + (n - 1) % 26));
  return out;
}

std::string Roman(int32_t number, bool upper) {
  struct TNumeral {
    int32_t Value;
    const char* Text;
  };
  // Values must fall from entry to entry, with the subtractive pairs in their places, for the
  // greedy loop to work: 1994 takes m, cm, xc and iv, giving "mcmxciv".
  static constexpr std::array<TNumeral, 13> kNumerals{{{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                       {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"},
                                                       {5, "v"}, {4, "iv"}, {1, "i"}}};
  std::string out;
  for (const TNumeral& numeral : kNumerals) {
    for (; number >= numeral.Value; number -= numeral.Value) out += numeral.Text;
  }
  if (upper)
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::u16string ListMarker(TListStyle style, int32_t number, std::u16string_view bullet) {
  std::string text;
  switch (style) {
    case TListStyle::kBullet:
      return std::u16string(bullet);
    case TListStyle::kLowerAlpha:
    case TListStyle::kUpperAlpha:
      if (number >= 1) text = Letters(number, style == TListStyle::kLowerAlpha ? 'a' : 'A');
      break;
    case TListStyle::kLowerRoman:
    case TListStyle::kUpperRoman:
      if (number >= 1 && number <= 3999) text = Roman(number, style == TListStyle::kUpperRoman);
      break;
    case TListStyle::kDecimal:
      break;
  }
  // Numbers the style cannot write fall back to decimal: 0 in letters becomes "0.", and 4000 in
  // Roman numerals "4000.". A bullet has already returned, without a full stop.
  if (text.empty()) text = std::to_string(number);
  return Ascii(text + ".");
}

TRenderList::TRenderList(TRenderCell& cell, TListStyle style, const TFont& font, int32_t indent)
    : FFont(font), FStyle(style) {
  TRenderCell* paragraph = cell.AddParagraph();
  const int32_t width = paragraph->InternalWidth();
  // Checked before the table is made, so both columns add up to the paragraph's width and the body
  // is at least one point wide.
  if (indent < 0 || indent >= width)
    throw EFolium(TErrorCode::kDoesNotFit, "The list's indent of " + std::to_string(indent) +
                                               " points leaves its items no room in " + std::to_string(width) +
                                               " points");
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{indent, width - indent});
  table->Border = -1;
  table->Role = TTagRole::kL;
  // The paragraph takes ownership of the table; FTable only points to it, so items can be added
  // only while the paragraph lives.
  FTable = static_cast<TRenderTable*>(paragraph->AddItem(0, 0, std::move(table)));
}

TRenderCell* TRenderList::AddItem() {
  TRenderRow* row = FTable->AddRow();
  row->Role = TTagRole::kLI;
  // Added in 64 bits and clamped, so a list starting at INT32_MAX repeats that number instead of
  // wrapping.
  const int32_t number = static_cast<int32_t>(std::clamp<int64_t>(int64_t{FStart} + FCount, INT32_MIN, INT32_MAX));
  ++FCount;
  TRenderCell* marker = row->GetCell(0);
  // Right-aligned, a gap short of the items' column (less in a narrow one).
  marker->Padding = TRect{0, 0, std::min(kMarkerGap, marker->GetWidth() / 2), 0};
  std::u16string text = ListMarker(FStyle, number, FBullet);
  auto word = std::make_unique<TRenderWord>(text, FFont, marker->Measurer());
  if (word->XWidth() <= marker->InternalWidth() * 100) {
    marker->AddText(text, FFont, rtaRight);
  } else {
    // Wider than its column: one word reaching out to the left, never broken.
    const int32_t x = marker->InternalWidth() - (word->XWidth() + 99) / 100;
    marker->AddItem(x, 0, std::move(word));
  }
  // Tagged: the marker's text is the label itself, and the item's blocks its body.
  marker->Role = TTagRole::kLbl;
  if (auto* sequence = marker->Atoms().Empty() ? nullptr : AtomIf<TRenderSequence>(marker->Atoms().First()))
    sequence->Role = TTagRole::kNone;
  TRenderCell* body = row->GetCell(1);
  body->Role = TTagRole::kLBody;
  return body;
}

}  // namespace folium

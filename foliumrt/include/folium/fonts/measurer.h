#pragma once
// Text measurement for layout. A measurer measures in one font set: a font is
// selected for measuring, which also makes it the set's current font so that
// every character measured afterwards is recorded as used by it; widths then
// come in hundredths of a point.
//
// A document measures with the measurer its component owns, over the
// document's own font set; layout atoms made outside any document measure
// with their thread's DefaultMeasurer().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

class TFont;
class TFontManager;

class FOLIUM_API TTextMeasurer {
 public:
  // Measures in fonts, which must outlive the measurer (or be replaced first).
  explicit TTextMeasurer(TFontManager& fonts);
  TTextMeasurer(const TTextMeasurer&) = delete;
  TTextMeasurer& operator=(const TTextMeasurer&) = delete;
  ~TTextMeasurer();

  TFontManager& Fonts() const noexcept { return *FFonts; }
  // Measures in fonts from now on; select a font again before measuring.
  void SetFonts(TFontManager& fonts) noexcept;

  // Selects Font for the CalcStringWidth calls that follow and sets
  // CalcFontHeight and CalcFontShift.
  void SetFontForCalc(const TFont& Font);
  // Width of str in the font last selected, hundredths of a point, with the
  // font's letter spacing after each of its characters.
  int32_t CalcStringWidth(std::u16string_view str);
  // Em height of the selected font in points (text height minus internal
  // leading); a fractional em rounded to the nearest point. Lines are this high.
  int32_t CalcFontHeight() const noexcept { return FHeight; }
  // The size text in the selected font is measured at, hundredths of a point:
  // CalcFontHeight with its fraction (TextSize).
  int32_t CalcFontSize() const noexcept { return FSize; }
  // Half the selected font's descent, rounded toward zero.
  int32_t CalcFontShift() const noexcept { return FShift; }

  // The document's language, a BCP 47 tag such as "en-US", for text whose
  // font names none; empty when the document names none.
  const std::string& GetLanguage() const noexcept { return FLanguage; }
  void SetLanguage(std::string value) { FLanguage = std::move(value); }
  // Whether left-aligned and justified paragraphs are hyphenated where their
  // language has hyphenation patterns installed; on unless switched off.
  bool GetHyphenation() const noexcept { return FHyphenation; }
  void SetHyphenation(bool value) noexcept { FHyphenation = value; }

 private:
  struct TKnownMetrics;

  TFontManager* FFonts;
  int32_t FHeight = 0;
  int32_t FSize = 0;  // hundredths of a point
  int32_t FShift = 0;
  int32_t FLetterSpacing = 0;  // of the selected font, hundredths of a point
  bool FHyphenation = true;
  std::string FLanguage;
  // The metrics of the fonts measured lately, most recently used first.
  std::unique_ptr<TKnownMetrics[]> FKnown;
  size_t FKnownCount = 0;
};

// The calling thread's measurer for atoms made outside a document, over the
// thread's FontManager().
FOLIUM_API TTextMeasurer& DefaultMeasurer();

}  // namespace folium

#pragma once
// One word of text, measured once in the font it was created with. The words
// "@PAGE@" and "@PAGES@" stand for the current page number and the number of
// pages; they are measured again whenever the page they sit on is drawn.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/core/compact_text.h>
#include <folium/export.h>
#include <folium/fonts/measurer.h>
#include <folium/layout/atom.h>

namespace folium {

class TFont;

class FOLIUM_API TRenderWord : public TRenderAtom {
 public:
  // The word in a private copy of font, measured with measurer.
  TRenderWord(std::u16string word, const TFont& font, TTextMeasurer& measurer = DefaultMeasurer());
  // The word in a font copy that other words of the same text may share; the
  // copy is never changed, so sharing it is the same as each word owning one.
  TRenderWord(std::u16string word, std::shared_ptr<const TFont> font, TTextMeasurer& measurer = DefaultMeasurer());
  ~TRenderWord() override;

  int32_t XWidth() override;
  // Used only for a word placed directly in a cell; words in a sequence are
  // drawn by the sequence.
  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;

  // The word's text ("@PAGE@" or "@PAGES@" for page-number words).
  std::u16string GetWord() const;
  // The text drawn instead of the word; the page number for page-number words.
  std::u16string GetAlterWord() const { return IsPageNumber() ? FText.str() : std::u16string(); }
  // The text drawn: the alternative text when there is one.
  std::u16string DrawnText() const;
  // The same into out, reusing its storage: drawing a page of words this way
  // makes no allocation for each.
  void DrawnTextTo(std::u16string& out) const;
  const TFont& GetFont() const noexcept { return *FFont; }
  int32_t GetVShift() const noexcept { return FVShift; }
  bool IsPageNumber() const noexcept { return FPageWord != kNoPageWord; }
  bool IsPageCount() const noexcept { return FPageWord == kPageCount; }

  // Shows Value instead of a page-number word and measures the word again
  // with measurer. (A word of other text takes Value as its text.)
  void SetAlterWord(std::u16string Value, TTextMeasurer& measurer);

 private:
  friend class TRenderSequence;

  // What every word of one font takes from it, measured once for the words
  // that a text is cut into.
  struct TFontMeasure {
    bool Known = false;
    int32_t Space = 0;   // hundredths of a point
    int32_t Height = 0;  // points
    int32_t Shift = 0;   // points
  };
  // The word in font, which the caller has selected for measuring in
  // measurer; measure holds the font's own measures once a first word has
  // taken them.
  TRenderWord(std::u16string_view word, std::shared_ptr<const TFont> font, TTextMeasurer& measurer,
              TFontMeasure& measure);
  void Measure(std::u16string_view word, TTextMeasurer& measurer, TFontMeasure& measure);
  // Keeps the text's first at units and returns the rest as a word that
  // continues this one (a line may break between them), measured with
  // measurer. Not for page-number words.
  std::unique_ptr<TRenderWord> CutAt(size_t at, TTextMeasurer& measurer);

  static constexpr uint8_t kNoPageWord = 0;
  static constexpr uint8_t kPageNumber = 1;
  static constexpr uint8_t kPageCount = 2;

  // Laid out without holes after the atom's own fields: a document holds a
  // word object for every word of its text.
  uint8_t FPageWord = kNoPageWord;
  int32_t FXWidth = 0;  // hundredths of a point
  int32_t FVShift = 0;  // half the font's descent, points
  std::shared_ptr<const TFont> FFont;
  // The word's text; for a page-number word, whose text is known from its
  // kind, the number it shows (empty until it is first drawn).
  TCompactText FText;
};

}  // namespace folium

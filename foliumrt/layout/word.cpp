/*
 * Measures a word with its font and keeps the result, so that layout and drawing need not measure
 * it again. Both word constructors end in Measure, which fills in width, space, height and shift,
 * or marks the word as a page number or page count. Such a word gets its text and width later
 * through SetAlterWord, while CutAt splits a word in two and measures both halves anew.
 */
#include <folium/layout/word.h>

#include <folium/layout/writer.h>
#include <folium/platform/font.h>

namespace folium {

TRenderWord::TRenderWord(std::u16string word, const TFont& font, TTextMeasurer& measurer)
    : TRenderWord(std::move(word), std::make_shared<const TFont>(font), measurer) {}

namespace {
constexpr std::u16string_view kPageNumberText = u"@PAGE@";
constexpr std::u16string_view kPageCountText = u"@PAGES@";
}  // namespace

TRenderWord::TRenderWord(std::u16string word, std::shared_ptr<const TFont> font, TTextMeasurer& measurer)
    : TRenderAtom(0, nullptr, kWord), FFont(std::move(font)) {
  measurer.SetFontForCalc(*FFont);
  TFontMeasure measure;
  Measure(word, measurer, measure);
}

// Does not set the measurer's font, so the caller must already have set it to this font. Words of
// one font can share a measure: the first fills it and the rest reuse it.
TRenderWord::TRenderWord(std::u16string_view word, std::shared_ptr<const TFont> font, TTextMeasurer& measurer,
                         TFontMeasure& measure)
    : TRenderAtom(0, nullptr, kWord), FFont(std::move(font)) {
  Measure(word, measurer, measure);
}

void TRenderWord::Measure(std::u16string_view word, TTextMeasurer& measurer, TFontMeasure& measure) {
  if (word == kPageNumberText) FPageWord = kPageNumber;
  if (word == kPageCountText) FPageWord = kPageCount;
  if (FPageWord == kNoPageWord) {
    FXWidth = measurer.CalcStringWidth(word);
    FText.Assign(word);
  }
  // FXWidth counts hundredths of FWidth's unit, and the division drops the remainder: 1234 gives
  // 12.
  FWidth = FXWidth / 100;
  // The space after the first word's own characters, as each word measured
  // alone would: the characters are recorded as used in that order.
  if (!measure.Known)
    measure = TFontMeasure{true, measurer.CalcStringWidth(u" "), measurer.CalcFontHeight(), measurer.CalcFontShift()};
  FHSpacing = measure.Space;
  FHeight = measure.Height;
  FVShift = measure.Shift;
}

TRenderWord::~TRenderWord() = default;

std::unique_ptr<TRenderWord> TRenderWord::CutAt(size_t at, TTextMeasurer& measurer) {
  const std::u16string text = FText.str();
  // A cut past the end leaves the whole word in head and an empty rest, as substr clamps the
  // count.
  const std::u16string_view head = std::u16string_view(text).substr(0, at);
  const std::u16string_view rest = std::u16string_view(text).substr(head.size());
  measurer.SetFontForCalc(*FFont);
  TFontMeasure measure{true, FHSpacing, FHeight, FVShift};
  auto tail = std::unique_ptr<TRenderWord>(new TRenderWord(rest, FFont, measurer, measure));
  if (tail->FPageWord != kNoPageWord) {  // the end of a longer word that only reads "@PAGE@"
    tail->FPageWord = kNoPageWord;
    tail->FXWidth = measurer.CalcStringWidth(rest);
    tail->FWidth = tail->FXWidth / 100;
    tail->FText.Assign(rest);
  }
  tail->FGlued = true;
  tail->FJoined = true;
  tail->LinkTarget = LinkTarget;
  FXWidth = measurer.CalcStringWidth(head);
  FWidth = FXWidth / 100;
  FText.Assign(head);
  return tail;
}

int32_t TRenderWord::XWidth() { return FXWidth; }

void TRenderWord::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  Writer.DrawWord(X * 100, (Y - FVShift) * 100, GetWord(), *FFont);
}

std::u16string TRenderWord::GetWord() const {
  switch (FPageWord) {
    case kPageNumber:
      return std::u16string(kPageNumberText);
    case kPageCount:
      return std::u16string(kPageCountText);
    default:
      return FText.str();
  }
}

// Unlike GetWord, which returns the marker even after SetAlterWord, this gives the substituted
// text once there is one.
void TRenderWord::DrawnTextTo(std::u16string& out) const {
  if (IsPageNumber() && FText.empty())
    out.assign(FPageWord == kPageCount ? kPageCountText : kPageNumberText);
  else
    FText.CopyTo(out);
}

std::u16string TRenderWord::DrawnText() const {
  std::u16string out;
  DrawnTextTo(out);
  return out;
}

// Leaves FPageWord, height and spacing as they were; only text and width follow the new value.
void TRenderWord::SetAlterWord(std::u16string Value, TTextMeasurer& measurer) {
  FText.Assign(Value);
  measurer.SetFontForCalc(*FFont);
  FXWidth = measurer.CalcStringWidth(Value);
  FWidth = FXWidth / 100;
}

}  // namespace folium

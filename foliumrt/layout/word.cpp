#include <folium/layout/word.h>

#include <folium/layout/measure.h>
#include <folium/layout/writer.h>
#include <folium/platform/font.h>

namespace folium {

TRenderWord::TRenderWord(std::u16string word, const TFont& font)
    : TRenderWord(std::move(word), std::make_shared<const TFont>(font)) {}

TRenderWord::TRenderWord(std::u16string word, std::shared_ptr<const TFont> font)
    : TRenderAtom(0), FFont(std::move(font)), FWord(std::move(word)) {
  if (FWord == u"@PAGE@") FPageWord = kPageNumber;
  if (FWord == u"@PAGES@") FPageWord = kPageCount;
  SetFontForCalc(*FFont);
  if (FPageWord == kNoPageWord) FXWidth = CalcStringWidth(FWord);
  FWidth = FXWidth / 100;
  FHSpacing = CalcStringWidth(u" ");
  FHeight = CalcFontHeight();
  FVShift = CalcFontShift();
}

TRenderWord::~TRenderWord() = default;

int32_t TRenderWord::XWidth() { return FXWidth; }

void TRenderWord::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  Writer.DrawWord(X * 100, (Y - FVShift) * 100, FWord, *FFont);
}

void TRenderWord::SetAlterWord(std::u16string Value) {
  if (!FAlterWord) FAlterWord = std::make_unique<std::u16string>();
  *FAlterWord = std::move(Value);
  SetFontForCalc(*FFont);
  FXWidth = CalcStringWidth(*FAlterWord);
  FWidth = FXWidth / 100;
}

}  // namespace folium

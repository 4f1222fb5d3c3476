#include <folium/fonts/measurer.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/font.h>

namespace folium {

// The metrics of one font as measured. Documents measure thousands of words
// in a handful of fonts; opening a face for each copy of a font only to read
// the same metrics again would dominate the cost of building a document. The
// face file is part of the key, so a registry filled again cannot hand out
// another face's metrics.
struct TTextMeasurer::TKnownMetrics {
  std::string FileName;
  int32_t FaceIndex = 0;
  std::u16string Name;
  int32_t Height = 0;
  int32_t Em = 0;  // hundredths of a point
  uint8_t Style = 0;
  uint8_t Charset = 0;
  TFontPitch Pitch = TFontPitch::fpDefault;
  TTextMetric Metrics;

  bool Matches(const TFont& font, const TPhysicalFont& face) const {
    return face.LogFont.FaceIndex == FaceIndex && font.GetHeight() == Height && font.GetEmHundredths() == Em &&
           font.GetStyle().Bits() == Style && font.GetCharset() == Charset && font.GetPitch() == Pitch &&
           face.LogFont.FileName == FileName && font.GetName() == Name;
  }
};

namespace {
// A few entries cover a document's fonts.
constexpr size_t kKnownMetrics = 8;
}  // namespace

TTextMeasurer::TTextMeasurer(TFontManager& fonts)
    : FFonts(&fonts), FKnown(std::make_unique<TKnownMetrics[]>(kKnownMetrics)) {}

TTextMeasurer::~TTextMeasurer() = default;

void TTextMeasurer::SetFonts(TFontManager& fonts) noexcept {
  FFonts = &fonts;
  FHeight = 0;
  FSize = 0;
  FShift = 0;
  FLetterSpacing = 0;
}

void TTextMeasurer::SetFontForCalc(const TFont& Font) {
  const TFontStyles style = Font.GetStyle();
  FFonts->SetFeatures(Font.GetFeatures());
  const TLogicalFont& selected = FFonts->SelectFont(WideToAnsi(Font.GetName()), style.Contains(TFontStyle::fsBold),
                                                    style.Contains(TFontStyle::fsItalic));
  const TPhysicalFont& face = *selected.PhysFont;
  TKnownMetrics* const first = FKnown.get();
  size_t i = 0;
  while (i < FKnownCount && !first[i].Matches(Font, face)) ++i;
  if (i == FKnownCount) {
    // Not known: the least recently used entry makes room.
    if (FKnownCount < kKnownMetrics) ++FKnownCount;
    i = FKnownCount - 1;
    first[i] = TKnownMetrics{face.LogFont.FileName, face.LogFont.FaceIndex, Font.GetName(),
                             Font.GetHeight(),       Font.GetEmHundredths(), Font.GetStyle().Bits(),
                             Font.GetCharset(),      Font.GetPitch(),        GetTextMetrics(Font)};
  }
  std::rotate(first, first + i, first + i + 1);
  const TTextMetric& metrics = first->Metrics;
  FHeight = metrics.Height - metrics.InternalLeading;
  FSize = TextSize(Font, metrics);
  FShift = metrics.Descent / 2;
  FLetterSpacing = Font.GetLetterSpacing();
}

int32_t TTextMeasurer::CalcStringWidth(std::u16string_view str) {
  // In 64 bits: a long word in a large font passes 32 bits before the division.
  int64_t width = int64_t{FFonts->StringWidthW(str)} * FSize / 1000;
  if (FLetterSpacing != 0) {
    // After every character; a surrogate pair is one.
    int64_t characters = 0;
    for (const char16_t c : str) characters += c >= 0xDC00 && c <= 0xDFFF ? 0 : 1;
    width += characters * FLetterSpacing;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

TTextMeasurer& DefaultMeasurer() {
  thread_local TTextMeasurer measurer(FontManager());
  // The thread's font set is made anew when the process's registry is filled
  // again: follow it.
  TFontManager& fonts = FontManager();
  if (&measurer.Fonts() != &fonts) measurer.SetFonts(fonts);
  return measurer;
}

}  // namespace folium

#include "layout/measure.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <array>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/font.h>

namespace folium {

namespace {

// The measuring state of the calling thread: each thread lays out its own
// documents.
thread_local int32_t gCalcFontHeight = 0;
thread_local int32_t gCalcFontShift = 0;

// The metrics of the fonts measured lately. Documents measure thousands of
// words in a handful of fonts; opening a face for each copy of a font only to
// read the same metrics again would dominate the cost of building a document.
// The face file is part of the key, so a registry filled again cannot hand out
// another face's metrics.
struct TKnownMetrics {
  std::string FileName;
  int32_t FaceIndex = 0;
  std::u16string Name;
  int32_t Height = 0;
  uint8_t Style = 0;
  uint8_t Charset = 0;
  TFontPitch Pitch = TFontPitch::fpDefault;
  TTextMetric Metrics;

  bool Matches(const TFont& font, const TPhysicalFont& face) const {
    return face.LogFont.FaceIndex == FaceIndex && font.GetHeight() == Height &&
           font.GetStyle().Bits() == Style && font.GetCharset() == Charset && font.GetPitch() == Pitch &&
           face.LogFont.FileName == FileName && font.GetName() == Name;
  }
};

// Most recently used first; a few entries cover a document's fonts.
constexpr size_t kKnownMetrics = 8;
thread_local std::array<TKnownMetrics, kKnownMetrics> gKnown;
thread_local size_t gKnownCount = 0;

const TTextMetric& MetricsOf(const TFont& font, const TPhysicalFont& face) {
  const auto first = gKnown.begin();
  size_t i = 0;
  while (i < gKnownCount && !gKnown[i].Matches(font, face)) ++i;
  if (i == gKnownCount) {
    // Not known: the least recently used entry makes room.
    if (gKnownCount < kKnownMetrics) ++gKnownCount;
    i = gKnownCount - 1;
    gKnown[i] = TKnownMetrics{face.LogFont.FileName, face.LogFont.FaceIndex, font.GetName(), font.GetHeight(),
                              font.GetStyle().Bits(), font.GetCharset(), font.GetPitch(), GetTextMetrics(font)};
  }
  std::rotate(first, first + static_cast<std::ptrdiff_t>(i), first + static_cast<std::ptrdiff_t>(i) + 1);
  return gKnown.front().Metrics;
}

}  // namespace

void SetFontForCalc(const TFont& Font) {
  const TFontStyles style = Font.GetStyle();
  const TLogicalFont& selected = FontManager().SelectFont(
      WideToAnsi(Font.GetName()), style.Contains(TFontStyle::fsBold), style.Contains(TFontStyle::fsItalic));
  const TTextMetric& metrics = MetricsOf(Font, *selected.PhysFont);
  gCalcFontHeight = metrics.Height - metrics.InternalLeading;
  gCalcFontShift = metrics.Descent / 2;
}

int32_t CalcStringWidth(std::u16string_view str) {
  // In 64 bits: a long word in a large font passes 32 bits before the division.
  const int64_t width = int64_t{FontManager().StringWidthW(str)} * gCalcFontHeight / 10;
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

int32_t CalcFontHeight() noexcept { return gCalcFontHeight; }
int32_t CalcFontShift() noexcept { return gCalcFontShift; }

}  // namespace folium

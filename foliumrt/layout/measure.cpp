#include <folium/layout/measure.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/font.h>

namespace folium {

namespace {

int32_t gCalcFontHeight = 0;
int32_t gCalcFontShift = 0;

// The metrics of the font measured last. Documents measure thousands of words
// in a handful of fonts; opening a face for each copy of a font only to read
// the same metrics again would dominate the cost of building a document. The
// face file is part of the key, so a registry filled again cannot hand out
// another face's metrics.
struct TLastMetrics {
  bool Valid = false;
  std::string FileName;
  int32_t FaceIndex = 0;
  std::u16string Name;
  int32_t Height = 0;
  uint8_t Style = 0;
  uint8_t Charset = 0;
  TFontPitch Pitch = TFontPitch::fpDefault;
  TTextMetric Metrics;

  bool Matches(const TFont& font, const TPhysicalFont& face) const {
    return Valid && face.LogFont.FaceIndex == FaceIndex && face.LogFont.FileName == FileName && font.GetHeight() == Height && font.GetStyle().Bits() == Style && font.GetCharset() == Charset &&
           font.GetPitch() == Pitch && font.GetName() == Name;
  }
};

TLastMetrics gLast;

}  // namespace

void SetFontForCalc(const TFont& Font) {
  const TFontStyles style = Font.GetStyle();
  const TLogicalFont& selected = FontManager().SelectFont(
      WideToAnsi(Font.GetName()), style.Contains(TFontStyle::fsBold), style.Contains(TFontStyle::fsItalic));
  const TPhysicalFont& face = *selected.PhysFont;
  if (!gLast.Matches(Font, face)) {
    gLast.Metrics = GetTextMetrics(Font);
    gLast.FileName = face.LogFont.FileName;
    gLast.FaceIndex = face.LogFont.FaceIndex;
    gLast.Name = Font.GetName();
    gLast.Height = Font.GetHeight();
    gLast.Style = style.Bits();
    gLast.Charset = Font.GetCharset();
    gLast.Pitch = Font.GetPitch();
    gLast.Valid = true;
  }
  gCalcFontHeight = gLast.Metrics.Height - gLast.Metrics.InternalLeading;
  gCalcFontShift = gLast.Metrics.Descent / 2;
}

int32_t CalcStringWidth(std::u16string_view str) {
  // In 64 bits: a long word in a large font passes 32 bits before the division.
  const int64_t width = int64_t{FontManager().StringWidthW(str)} * gCalcFontHeight / 10;
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

int32_t CalcFontHeight() noexcept { return gCalcFontHeight; }
int32_t CalcFontShift() noexcept { return gCalcFontShift; }

}  // namespace folium

/*
 * Keeps a font's attributes and turns them into an opened face on demand. Assign and the setters
 * here drop the cached handle, and the next GetHandle builds one from GetLogFont, which asks the
 * face resolver, if set, for a file. A resolver set later leaves handles already built as they
 * are.
 */
#include <folium/platform/font.h>

#include <algorithm>
#include <cmath>

#include "platform/font_face.h"

namespace folium {

namespace {
// Set once, while the library loads (see font_face.h).
TFaceResolver gFaceResolver = nullptr;
}  // namespace

void SetFaceResolver(TFaceResolver resolver) noexcept { gFaceResolver = resolver; }

TFont::~TFont() = default;

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  FName = source.FName;
  FHeight = source.FHeight;
  FEmHundredths = source.FEmHundredths;
  FStyle = source.FStyle;
  FColor = source.FColor;
  FCharset = source.FCharset;
  FPitch = source.FPitch;
  FLanguage = source.FLanguage;
  FFeatures = source.FFeatures;
  FLetterSpacing = source.FLetterSpacing;
  FHandle.reset();
}

void TFont::SetName(std::u16string value) {
  FName = std::move(value);
  FHandle.reset();
}

void TFont::SetSize(int32_t value) {
  SetHeight(-MulDiv(std::clamp(value, -kMaxFontSize, kMaxFontSize), kScreenPixelsPerInch, 72));
}

void TFont::SetHeight(int32_t value) {
  FHeight = std::clamp(value, -kMaxFontHeight, kMaxFontHeight);
  FEmHundredths = 0;
  FHandle.reset();
}

void TFont::SetEmSize(double points) {
  if (!std::isfinite(points)) points = 0;
  // To the hundredth of a point; a whole size is the height itself.
  const double hundredths = std::round(points * 100.0);
  // Only positive, fractional sizes keep hundredths: 10.5 gives 1050, stored beside height -11,
  // while 12 is just height -12.
  if (hundredths > 0 && hundredths < 100.0 * kMaxFontHeight && std::fmod(hundredths, 100.0) != 0) {
    const auto em = static_cast<int32_t>(hundredths);
    // At least 1, so that a tiny size such as 0.25 still gives a negative height;
    // TFontHandle::Create reads the hundredths only then.
    SetHeight(-std::max(1, (em + 50) / 100));
    // Must follow SetHeight, which zeroes the hundredths.
    FEmHundredths = em;
    return;
  }
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  const double limit = 1.0 + kMaxFontHeight;
  SetHeight(-static_cast<int32_t>(std::clamp(std::round(points), -limit, limit)));
}

void TFont::SetStyle(TFontStyles value) {
  FStyle = value;
  FHandle.reset();
}

void TFont::SetCharset(uint8_t value) {
  FCharset = value;
  FHandle.reset();
}

void TFont::SetPitch(TFontPitch value) {
  FPitch = value;
  FHandle.reset();
}

TLogFont TFont::GetLogFont() const {
  TLogFont lf;
  lf.Height = FHeight;
  lf.EmHundredths = FEmHundredths;
  const bool bold = FStyle.Contains(TFontStyle::fsBold);
  const bool italic = FStyle.Contains(TFontStyle::fsItalic);
  lf.Weight = bold ? kWeightBold : kWeightRegular;
  lf.Italic = italic ? 1 : 0;
  lf.Underline = FStyle.Contains(TFontStyle::fsUnderline) ? 1 : 0;
  lf.StrikeOut = FStyle.Contains(TFontStyle::fsStrikeOut) ? 1 : 0;
  lf.CharSet = FCharset;
  lf.PitchAndFamily = FPitch == TFontPitch::fpFixed ? 1 : FPitch == TFontPitch::fpVariable ? 2 : 0;
  // The name is cut to fit the record, but the resolver below gets it whole.
  lf.FaceName = FName.substr(0, kLogFontFaceSize - 1);
  // The registry is this platform's font mapper: the face a document measures
  // with is the face its text is written with.
  if (gFaceResolver != nullptr) gFaceResolver(FName, bold, italic, lf.FileName, lf.FaceIndex);
  return lf;
}

// If Create throws, nothing is cached and the next call tries again. Don't hold the reference
// across a setter.
TFontHandle& TFont::GetHandle() const {
  if (!FHandle) FHandle = TFontHandle::Create(GetLogFont());
  return *FHandle;
}

TTextMetric GetTextMetrics(const TFont& font) { return font.GetHandle().GetTextMetrics(); }

// Hundredths of the em, capped at the cell height: height 15 with internal leading 3 gives 1200.
int32_t TextSize(const TFont& font, const TTextMetric& metrics) noexcept {
  if (font.HasFractionalEm()) return std::min(font.GetEmHundredths(), 100 * metrics.Height);
  return 100 * (metrics.Height - metrics.InternalLeading);
}

}  // namespace folium

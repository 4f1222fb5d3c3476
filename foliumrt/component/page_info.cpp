/*
 * Keeps a page's width, height, margins and band spacing in whole millimetres. The size and margin
 * setters work together: opposite margins must leave at least kMinimum between them, so a new
 * width or height passes the margins through their setters again. A direct change of width or
 * height also drops the named size.
 */
#include <folium/component/page_info.h>

#include <algorithm>

namespace folium {

namespace {
constexpr int32_t kMinimum = 10;  // millimetres left for the page and for its content

int32_t Clamp(int32_t value, int32_t limit) noexcept {
  // The upper limit goes first, so a negative limit, when the other margin already takes the room,
  // ends as 0.
  if (value > limit) value = limit;
  return value < 0 ? 0 : value;
}
}  // namespace

TFoliumPageInfo::TFoliumPageInfo() {
  SetSize(psA4);
  SetMarginLeft(5);
  SetMarginRight(5);
  SetMarginTop(5);
  SetMarginBottom(5);
}

void TFoliumPageInfo::SetSize(TFoliumPageSize Value) {
  if (Value == FSize) return;
  switch (Value) {
    case psA4:
      SetWidth(210);
      SetHeight(297);
      break;
    case psLetter:
      SetWidth(216);
      SetHeight(279);
      break;
    case psLegal:
      SetWidth(216);
      SetHeight(356);
      break;
    case psCustom:
      break;
  }
  // Set last, because SetWidth and SetHeight have just made it psCustom.
  FSize = Value;
}

void TFoliumPageInfo::SetWidth(int32_t Value) {
  Value = std::clamp(Value, kMinimum, kMaxPageMillimetres);
  if (Value == FWidth) return;
  FSize = psCustom;
  FWidth = Value;
  // The right margin gives way first: with margins 100 and 100, a width cut to 100 makes the right
  // one 0 and the left one 90.
  SetMarginRight(FMarginRight);
  SetMarginLeft(FMarginLeft);
}

void TFoliumPageInfo::SetHeight(int32_t Value) {
  Value = std::clamp(Value, kMinimum, kMaxPageMillimetres);
  if (Value == FHeight) return;
  FSize = psCustom;
  FHeight = Value;
  SetMarginTop(FMarginTop);
  SetMarginBottom(FMarginBottom);
}

void TFoliumPageInfo::SetMarginLeft(int32_t Value) { FMarginLeft = Clamp(Value, FWidth - FMarginRight - kMinimum); }
void TFoliumPageInfo::SetMarginRight(int32_t Value) { FMarginRight = Clamp(Value, FWidth - FMarginLeft - kMinimum); }
void TFoliumPageInfo::SetMarginTop(int32_t Value) { FMarginTop = Clamp(Value, FHeight - FMarginBottom - kMinimum); }
void TFoliumPageInfo::SetMarginBottom(int32_t Value) {
  FMarginBottom = Clamp(Value, FHeight - FMarginTop - kMinimum);
}

void TFoliumPageInfo::SetOrientation(TFoliumOrientation Value) {
  if (Value == GetOrientation() || FWidth == FHeight) return;
  // The size stays named: a turned A4 page is still A4.
  const TFoliumPageSize size = FSize;
  const int32_t width = FWidth;
  FWidth = FHeight;
  FHeight = width;
  FSize = size;
  SetMarginRight(FMarginRight);
  SetMarginLeft(FMarginLeft);
  SetMarginTop(FMarginTop);
  SetMarginBottom(FMarginBottom);
}

void TFoliumPageInfo::SetBandSpacing(int32_t Value) { FBandSpacing = std::clamp(Value, 0, kMaxPageMillimetres); }

// Copies fields directly: the setters would clamp against Dest's old values.
void TFoliumPageInfo::AssignTo(TFoliumPageInfo& Dest) const noexcept {
  Dest.FBandSpacing = FBandSpacing;
  Dest.FEdgeMargins = FEdgeMargins;
  Dest.FSize = FSize;
  Dest.FWidth = FWidth;
  Dest.FHeight = FHeight;
  Dest.FMarginLeft = FMarginLeft;
  Dest.FMarginRight = FMarginRight;
  Dest.FMarginTop = FMarginTop;
  Dest.FMarginBottom = FMarginBottom;
}

}  // namespace folium

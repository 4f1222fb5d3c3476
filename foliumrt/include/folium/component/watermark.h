#pragma once
// A watermark: a text or a picture drawn on every page of a document, turned
// about the page's centre, with an opacity of its own, behind the content or
// over it.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/export.h>
#include <folium/platform/font.h>

namespace folium {

class TGraphic;
class TPdfContext;

struct FOLIUM_API TFoliumWatermark {
  // The text, one line in Font (its family, size, style and colour); used
  // when there is no Picture.
  std::u16string Text;
  TFont Font;
  // A picture instead of the text, Width x Height points (0 and 0: its
  // natural size; one of them 0: in proportion to the other).
  std::shared_ptr<const TGraphic> Picture;
  int32_t Width = 0;
  int32_t Height = 0;
  // Degrees, counter-clockwise; the centre stays on the page's centre.
  double Angle = 45;
  // 0 (invisible) to 1 (opaque), through the page's graphics state.
  double Opacity = 0.25;
  // Drawn over the content instead of behind it (where backgrounds of
  // cells cover it).
  bool Over = false;

  bool Empty() const noexcept { return Text.empty() && !Picture; }
};

// Draws the watermark on the context's current page, at the point of its
// content stream reached so far.
FOLIUM_API void DrawWatermark(TPdfContext& context, const TFoliumWatermark& watermark);

}  // namespace folium

#include <folium/component/watermark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <folium/core/exception.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/graphic.h>

namespace folium {

void DrawWatermark(TPdfContext& context, const TFoliumWatermark& watermark) {
  if (watermark.Empty()) return;
  TPdfPage* page = context.GetPage();
  if (page == nullptr) throw EFolium(TErrorCode::kMisuse, "A watermark is drawn on a page: the document has none");
  // The page's space has y downwards: a turn counter-clockwise on paper is
  // (cos, -sin) for the x axis there. The origin moves to the page's centre.
  const double turn = watermark.Angle * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  page->Write(" q /" + context.OpacityState(watermark.Opacity) + " gs");
  page->WriteFmt(" %.5f %.5f %.5f %.5f %.2f %.2f cm",
                 {c, -s, s, c, page->GetPageWidth() / 2.0, page->GetPageHeight() / 2.0});
  if (watermark.Picture) {
    const TGraphic& picture = *watermark.Picture;
    const int64_t naturalWidth = std::max(1, picture.GetWidth()), naturalHeight = std::max(1, picture.GetHeight());
    int64_t width = watermark.Width, height = watermark.Height;
    if (width <= 0 && height <= 0) {
      width = naturalWidth;
      height = naturalHeight;
    } else if (width <= 0) {
      width = std::max<int64_t>(1, naturalWidth * height / naturalHeight);
    } else if (height <= 0) {
      height = std::max<int64_t>(1, naturalHeight * width / naturalWidth);
    }
    page->WriteImage(static_cast<int32_t>(-width / 2), static_cast<int32_t>(-height / 2), static_cast<int32_t>(width),
                     static_cast<int32_t>(height), &picture, false);
  } else {
    // One word centred on the origin: its width and its text box's height.
    context.SetCurTextColor(watermark.Font.GetColor());
    context.SetFont(watermark.Font);
    const int64_t width = context.StringWidth(watermark.Text);
    const int64_t height = context.GetCurFontHeight();
    page->AddWordW(watermark.Text, static_cast<int32_t>(-width * 50), static_cast<int32_t>(-height * 50));
  }
  page->Write(" Q");
  // What the state inside set is undone by Q: the next colour is written again.
  page->SetCurFillColor(-1);
  page->SetCurStrokeColor(-1);
}

}  // namespace folium

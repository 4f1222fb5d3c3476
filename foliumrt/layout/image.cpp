#include <folium/layout/image.h>

#include <folium/core/exception.h>
#include <folium/layout/writer.h>
#include <folium/platform/graphic.h>

namespace folium {

TRenderImage::TRenderImage(const TGraphic& graphic, bool raster)
    : TRenderAtom(graphic.GetWidth()), FImage(graphic.Clone()), FRaster(raster) {
  FHeight = FImage->GetHeight();
}

TRenderImage::TRenderImage(int32_t width, const TGraphic& graphic, bool raster)
    : TRenderImage(graphic, raster) {
  // A graphic without width has no proportional height; it keeps its own.
  if (FWidth != 0) FHeight = static_cast<int32_t>(static_cast<int64_t>(FHeight) * width / FWidth);
  FWidth = width;
}

TRenderImage::TRenderImage(int32_t width, int32_t height, const TGraphic& graphic, bool raster)
    : TRenderImage(graphic, raster) {
  FWidth = width;
  FHeight = height;
}

TRenderImage::~TRenderImage() = default;

void TRenderImage::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  const TTagRole role = !Writer.Tagging ? TTagRole::kNone : Role == TTagRole::kAuto ? TTagRole::kFigure : Role;
  if (role != TTagRole::kNone) Writer.BeginTag(role, this, false);
  Writer.DrawImage(X, Y, FWidth, FHeight, *FImage, FRaster);
  if (role != TTagRole::kNone) Writer.EndTag();
}

}  // namespace folium

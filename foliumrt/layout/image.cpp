#include <folium/layout/image.h>

#include <folium/core/exception.h>
#include <folium/layout/writer.h>
#include <folium/platform/graphic.h>

namespace folium {

TRenderImage::TRenderImage(const TGraphic& _graphic, bool _Raster)
    : TRenderAtom(_graphic.GetWidth()), FImage(_graphic.Clone()), FRaster(_Raster) {
  FHeight = FImage->GetHeight();
}

TRenderImage::TRenderImage(int32_t _Width, const TGraphic& _graphic, bool _Raster)
    : TRenderImage(_graphic, _Raster) {
  // A graphic without width has no proportional height; it keeps its own.
  if (FWidth != 0) FHeight = static_cast<int32_t>(static_cast<int64_t>(FHeight) * _Width / FWidth);
  FWidth = _Width;
}

TRenderImage::TRenderImage(int32_t _Width, int32_t _Height, const TGraphic& _graphic, bool _Raster)
    : TRenderImage(_graphic, _Raster) {
  FWidth = _Width;
  FHeight = _Height;
}

TRenderImage::~TRenderImage() = default;

void TRenderImage::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  Writer.DrawImage(X, Y, FWidth, FHeight, *FImage, FRaster);
}

}  // namespace folium

#pragma once
// An image in the layout: a private copy of a graphic drawn into a box of
// points.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/export.h>
#include <folium/layout/atom.h>

namespace folium {

class TGraphic;

class FOLIUM_API TRenderImage : public TRenderAtom {
 public:
  // The natural size: the graphic's width and height taken as points.
  TRenderImage(const TGraphic& graphic, bool raster);
  // Width width, height in proportion (natural height x width div natural width).
  TRenderImage(int32_t width, const TGraphic& graphic, bool raster);
  // Exactly width x height.
  TRenderImage(int32_t width, int32_t height, const TGraphic& graphic, bool raster);
  ~TRenderImage() override;

  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;

  const TGraphic& GetImage() const noexcept { return *FImage; }
  bool GetRaster() const noexcept { return FRaster; }

  // What the picture shows, in words: its alternative text in a tagged
  // document (a figure without one fails PDF/UA-1).
  std::u16string Alt;

 private:
  std::unique_ptr<TGraphic> FImage;
  bool FRaster;
};

}  // namespace folium

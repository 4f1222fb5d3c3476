#pragma once
// An image in the layout: a private copy of a graphic drawn into a box of
// points.

#include <cstdint>
#include <memory>

#include <folium/layout/atom.h>

namespace folium {

class TGraphic;

class TRenderImage : public TRenderAtom {
 public:
  // The natural size: the graphic's width and height taken as points.
  TRenderImage(const TGraphic& _graphic, bool _Raster);
  // Width _Width, height in proportion (natural height x _Width div natural width).
  TRenderImage(int32_t _Width, const TGraphic& _graphic, bool _Raster);
  // Exactly _Width x _Height.
  TRenderImage(int32_t _Width, int32_t _Height, const TGraphic& _graphic, bool _Raster);
  ~TRenderImage() override;

  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;

  const TGraphic& GetImage() const noexcept { return *FImage; }
  bool GetRaster() const noexcept { return FRaster; }

 private:
  std::unique_ptr<TGraphic> FImage;
  bool FRaster;
};

}  // namespace folium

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

  // The largest size with the graphic's proportions inside a box of
  // boxWidth x boxHeight points (at least 1 x 1).
  static std::unique_ptr<TRenderImage> Contain(int32_t boxWidth, int32_t boxHeight, const TGraphic& graphic,
                                               bool raster);
  // percent of the width available, height in proportion (at least 1 point each).
  static std::unique_ptr<TRenderImage> ShareOfWidth(int32_t percent, int32_t available, const TGraphic& graphic,
                                                    bool raster);

  // Scales the picture down, proportions kept, when it is higher than
  // maxHeight, with a warning in the document of within (the atom that holds
  // the picture: a sequence's items know no parent); returns whether it did.
  bool FitHeight(int32_t maxHeight, const TRenderAtom& within);

  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  // On a page that must take something, a picture higher than Y is scaled
  // down to Y (FitHeight); a picture is never divided.
  std::unique_ptr<TRenderAtom> Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) override;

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

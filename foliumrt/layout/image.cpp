/*
 * Lays out a picture as a single atom that owns a clone of its graphic, so the caller's graphic
 * need not outlive it. The constructors and factories settle the size once, in 64-bit arithmetic
 * where they scale; after that only FitHeight changes it. The picture is never divided between
 * pages: a forced split shrinks it instead.
 */
#include <folium/layout/image.h>

#include <algorithm>
#include <string>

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

// Takes both sides as given, without keeping the proportions.
TRenderImage::TRenderImage(int32_t width, int32_t height, const TGraphic& graphic, bool raster)
    : TRenderImage(graphic, raster) {
  FWidth = width;
  FHeight = height;
}

TRenderImage::~TRenderImage() = default;

std::unique_ptr<TRenderImage> TRenderImage::Contain(int32_t boxWidth, int32_t boxHeight, const TGraphic& graphic,
                                                    bool raster) {
  const int64_t w = std::max(1, graphic.GetWidth());
  const int64_t h = std::max(1, graphic.GetHeight());
  const int64_t bw = std::max(1, boxWidth);
  const int64_t bh = std::max(1, boxHeight);
  // Width-bound when the box is relatively taller than the picture.
  int64_t width = bw, height = std::max<int64_t>(1, h * bw / w);
  // Too high at full width, so the height decides: 200 x 100 in a box of 100 x 40 would be 50 high
  // and becomes 80 x 40.
  if (height > bh) {
    height = bh;
    width = std::max<int64_t>(1, w * bh / h);
  }
  return std::make_unique<TRenderImage>(static_cast<int32_t>(width), static_cast<int32_t>(height), graphic, raster);
}

std::unique_ptr<TRenderImage> TRenderImage::ShareOfWidth(int32_t percent, int32_t available, const TGraphic& graphic,
                                                         bool raster) {
  // Nothing caps percent at 100. Half of 301 is 150, and a picture of 400 x 200 is then 75 high.
  const int64_t width = std::max<int64_t>(1, static_cast<int64_t>(std::max(0, available)) * std::max(0, percent) / 100);
  const int64_t w = std::max(1, graphic.GetWidth());
  const int64_t h = std::max(1, graphic.GetHeight());
  const int64_t height = std::max<int64_t>(1, h * width / w);
  return std::make_unique<TRenderImage>(static_cast<int32_t>(width), static_cast<int32_t>(height), graphic, raster);
}

// Only ever shrinks: 300 x 600 with a maximum of 200 becomes 100 x 200. Returns whether the size
// changed.
bool TRenderImage::FitHeight(int32_t maxHeight, const TRenderAtom& within) {
  if (maxHeight <= 0 || FHeight <= maxHeight) return false;
  const int32_t width = std::max<int32_t>(1, static_cast<int32_t>(static_cast<int64_t>(FWidth) * maxHeight / FHeight));
  // Warns before the fields change, since the message quotes the old size.
  within.Warn("A picture " + std::to_string(FWidth) + " x " + std::to_string(FHeight) +
       " points is taller than the room on a page and was scaled to " + std::to_string(width) + " x " +
       std::to_string(maxHeight) + " points");
  FWidth = width;
  FHeight = maxHeight;
  return true;
}

// Returns no remainder and a height of 0 in each mode; after a forced split the caller finds the
// picture itself no higher than Y.
std::unique_ptr<TRenderAtom> TRenderImage::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  if (mode == splitForced) FitHeight(Y, *this);
  return nullptr;
}

void TRenderImage::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  const TTagRole role = !Writer.Tagging ? TTagRole::kNone : Role == TTagRole::kAuto ? TTagRole::kFigure : Role;
  if (role != TTagRole::kNone) Writer.BeginTag(role, this, false);
  Writer.DrawImage(X, Y, FWidth, FHeight, *FImage, FRaster);
  if (role != TTagRole::kNone) Writer.EndTag();
}

}  // namespace folium

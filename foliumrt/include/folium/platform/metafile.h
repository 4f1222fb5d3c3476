#pragma once
// An enhanced metafile (EMF) picture, kept as its bytes. Its size comes from
// the header record. Its records are played through TEmfContext
// (emf_context.h); the PDF writer translates them into vector operators, and
// Draw rasterises them with Cairo.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/export.h>
#include <folium/platform/graphic.h>

namespace folium {

// A rectangle of the metafile header, edges included as the format stores them.
struct FOLIUM_API TMetafileRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

class FOLIUM_API TMetafile : public TGraphic {
 public:
  TMetafile() = default;

  // Width and height of the header's bounds (device pixels, both edges
  // inside the picture); 0 when the bounds are empty.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  bool Empty() const override { return FData.empty(); }

  // The EMF bytes as loaded.
  const std::string& Data() const noexcept { return FData; }
  // The header's bounds (device pixels) and picture frame (0.01 mm).
  const TMetafileRect& GetBounds() const noexcept { return FBounds; }
  const TMetafileRect& GetFrame() const noexcept { return FFrame; }

  // Size of the EMF data in bytes.
  size_t Size() const noexcept { return FData.size(); }

  // The size in pixels a TMetafileCanvas gives the picture it records (0:
  // the extent of what is drawn). Loaded pictures keep their own header.
  void SetWidth(int32_t width) { FRecordingWidth = width; }
  void SetHeight(int32_t height) { FRecordingHeight = height; }
  int32_t GetRecordingWidth() const noexcept { return FRecordingWidth; }
  int32_t GetRecordingHeight() const noexcept { return FRecordingHeight; }

  // Plays the records with the picture frame on (0, 0, width, height) and
  // paints them with Cairo: shapes, paths, bitmaps, pattern fills and text.
  // A damaged record is left out; the others are drawn.
  void Draw(TBitmap& target) const override;
  // What the records leave unpainted is transparent (drawn twice, over white
  // and over black, the difference is the coverage).
  bool DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const override;
  // The same with the picture frame on (0, 0, width, height) of the target.
  void Paint(TBitmap& target, int32_t width, int32_t height) const;
  // The picture as a raster for a placement of width x height points: about
  // kRasterDpi pixels per inch, never more than kMaxRasterSide pixels a side,
  // whatever the metafile's natural size. The same size gives the same
  // graphic (one image object), which lives as long as this metafile.
  static constexpr double kRasterDpi = 200;
  static constexpr double kMaxRasterSide = 4000;
  const TGraphic& RasterFor(int32_t width, int32_t height) const;
  // Keeps the bytes after checking the header record and the record structure.
  void LoadFromBytes(std::string_view bytes) override;
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  std::string FData;
  TMetafileRect FBounds;
  TMetafileRect FFrame;
  int32_t FRecordingWidth = 0;
  int32_t FRecordingHeight = 0;
  mutable std::vector<std::unique_ptr<TGraphic>> FRasters;  // RasterFor's graphics
};

}  // namespace folium

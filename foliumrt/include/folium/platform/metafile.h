#pragma once
// An enhanced metafile (EMF) picture, kept as its bytes. Its size comes from
// the header record; the PDF writer translates its records into vector
// operators itself.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <folium/platform/graphic.h>

namespace folium {

// A rectangle of the metafile header, edges included as the format stores them.
struct TMetafileRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

class TMetafile : public TGraphic {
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

  // This class does not play the records back: drawing leaves the raster as it is.
  void Draw(TBitmap& target) const override;
  // Keeps the bytes after checking the header record.
  void LoadFromBytes(std::string_view bytes) override;
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  std::string FData;
  TMetafileRect FBounds;
  TMetafileRect FFrame;
};

}  // namespace folium

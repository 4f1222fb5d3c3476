#pragma once
// A PNG picture. The file stays as loaded; the size and pixel layout come from
// its header, and the picture is decoded (libpng) only when it is drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/export.h>
#include <folium/platform/graphic.h>

namespace folium {

class FOLIUM_API TPngImage : public TGraphic {
 public:
  TPngImage() = default;

  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  bool Empty() const override { return FData.empty(); }

  // The PNG file as loaded.
  const std::string& Data() const noexcept { return FData; }
  // From the header: bits per sample (1, 2, 4, 8, 16) and colour type
  // (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha).
  int GetBitDepth() const noexcept { return FBitDepth; }
  int GetColorType() const noexcept { return FColorType; }

  // Decodes every colour type and depth to 8-bit RGB with alpha and draws it
  // composited over the target's pixels (white on a new raster). EFormatError
  // when the data cannot be decoded.
  void Draw(TBitmap& target) const override;
  bool DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const override;
  // Keeps the bytes after decoding them once, one row at a time: a damaged or
  // cut file, or one declaring more pixels than MaxPicturePixels, is refused
  // here, before anything its size would call for is allocated.
  void LoadFromBytes(std::string_view bytes) override;
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  // Draws the pixels; with alpha, the colours as they are and their coverage apart.
  bool DrawPixels(TBitmap& target, std::vector<uint8_t>* alpha) const;

  std::string FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int FBitDepth = 0;
  int FColorType = 0;
};

}  // namespace folium

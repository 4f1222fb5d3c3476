#pragma once
// A 24-bit raster: rows from the top down, each pixel as blue, green, red bytes.
// It is both a picture of its own (loaded from BMP files) and the target every
// picture draws itself onto.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <folium/export.h>
#include <folium/platform/color.h>
#include <folium/platform/graphic.h>

namespace folium {

class FOLIUM_API TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  // A white raster of the given size.
  TBitmap(int32_t width, int32_t height);

  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }

  // Resizing keeps the pixels of the common area; new pixels are white.
  // Negative sizes count as 0; sizes over the raster limits throw EFolium.
  void SetWidth(int32_t width) { SetSize(width, FHeight); }
  void SetHeight(int32_t height) { SetSize(FWidth, height); }
  void SetSize(int32_t width, int32_t height);

  // Row y (0 = top): GetWidth() pixels of blue, green, red bytes, no padding.
  // Throws EFolium "Scan line index out of range" for a row outside the raster.
  uint8_t* ScanLine(int32_t row);
  const uint8_t* ScanLine(int32_t row) const;

  // One pixel as 0x00BBGGRR; throw EFolium "Index out of bounds" outside the raster.
  TColor GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor color);
  // Paints every pixel with one colour (resolved through ColorToRGB).
  void Fill(TColor color);

  // Copies the pixels; a picture with transparency is composited over target.
  void Draw(TBitmap& target) const override;
  bool DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const override;
  // Whether the pixels carry opacity (32-bit BMP files with an alpha mask).
  bool HasAlpha() const noexcept { return !FAlpha.empty(); }
  // The opacity, one byte a pixel, rows from the top; empty when opaque.
  const std::vector<uint8_t>& Alpha() const noexcept { return FAlpha; }
  // A BMP file: 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed, RLE8,
  // RLE4 or with bit-field masks, stored bottom-up or top-down. 32-bit pixels
  // keep their opacity where the header gives an alpha mask.
  void LoadFromBytes(std::string_view bytes) override;
  // A device-independent bitmap as metafiles carry it: info holds the header
  // (and masks and colour table), bits the pixel data. Opaque, as metafile
  // bitmaps are drawn.
  void LoadFromDib(std::string_view info, std::string_view bits);
  // Writes a 24-bit uncompressed BMP file.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  size_t RowBytes() const noexcept { return static_cast<size_t>(FWidth) * 3; }

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<uint8_t> FPixels;
  std::vector<uint8_t> FAlpha;  // one byte a pixel, rows from the top; empty when opaque
};

}  // namespace folium

#pragma once
// The abstract picture: something with a size in pixels that can draw itself
// onto a 24-bit raster, be loaded from a stream and written back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/export.h>

namespace folium {

class TBitmap;
class TStream;

// Rasters larger than this are refused (each side, and the whole area), so that
// a small file cannot make the library allocate gigabytes. The area is a
// process-wide setting: pictures declaring more pixels are refused when they
// are loaded, before anything their size calls for is allocated.
inline constexpr int32_t kMaxPictureSide = 65535;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;  // the default, about 67 million
FOLIUM_API int64_t MaxPicturePixels() noexcept;
// Values below 1 restore the default.
FOLIUM_API void SetMaxPicturePixels(int64_t pixels) noexcept;

class FOLIUM_API TGraphic {
 public:
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  virtual ~TGraphic();

  // Identity of this picture object: a process-wide serial number that no
  // other picture, created before or after (even in the storage of this one
  // once it is freed), ever carries. New content keeps the serial; a copy
  // made with Clone gets a new one.
  uint64_t GetSerial() const noexcept { return FSerial; }

  // Natural size in pixels; 0 x 0 when empty.
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual bool Empty() const = 0;

  // Draws the picture at (0, 0) at its natural size onto target, clipped to
  // target's size. Transparent areas leave target's pixels as they are (a new
  // raster is white, so they come out white).
  virtual void Draw(TBitmap& target) const = 0;
  // Draws the picture like Draw but leaves its transparency apart: target gets
  // the colours as they are, alpha one coverage byte a pixel of target (rows
  // from the top, 255 opaque). Returns false, alpha then unspecified, when
  // every pixel is opaque; pictures without transparency just Draw.
  virtual bool DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const;

  // Replaces the content with a picture in this class's file format. On
  // failure (EFormatError naming the problem) the content stays as it was.
  virtual void LoadFromBytes(std::string_view bytes) = 0;
  // Writes the picture in this class's file format.
  virtual void SaveToStream(TStream& stream) const = 0;
  // A new picture of the same class with the same content (and its own serial).
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // Loads from the stream's current position to its end.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 protected:
  TGraphic();

 private:
  uint64_t FSerial;
};

}  // namespace folium

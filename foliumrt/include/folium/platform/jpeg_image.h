#pragma once
// A JPEG picture. Its data stays exactly as loaded, so that PDF can embed it
// unchanged; the size and colour layout come from the frame header, and the
// picture is decoded only when it is drawn onto a raster.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <folium/export.h>
#include <folium/platform/graphic.h>

namespace folium {

class FOLIUM_API TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;

  // The size upright: the frame's, turned by the orientation.
  int32_t GetWidth() const override { return FOrientation >= 5 ? FHeight : FWidth; }
  int32_t GetHeight() const override { return FOrientation >= 5 ? FWidth : FHeight; }
  // The size of the frame as stored.
  int32_t GetFrameWidth() const noexcept { return FWidth; }
  int32_t GetFrameHeight() const noexcept { return FHeight; }
  // The Exif orientation (1 to 8; 1, upright, without one): how the stored
  // frame turns and mirrors to show upright. The data stays as stored.
  int GetOrientation() const noexcept { return FOrientation; }
  bool Empty() const override { return FData.empty(); }

  // The complete JPEG data stream as loaded, from the start-of-image marker on.
  const std::string& Data() const noexcept { return FData; }
  // Colour components of the frame: 1 (grey), 3 (YCbCr or RGB) or 4 (CMYK or YCCK).
  int GetComponents() const noexcept { return FComponents; }
  // Bits per sample of the frame (8).
  int GetPrecision() const noexcept { return FPrecision; }
  // True when the data carries Adobe's APP14 marker, and its colour transform
  // code (0 none, 1 YCbCr, 2 YCCK; -1 without the marker).
  bool HasAdobeMarker() const noexcept { return FAdobeTransform >= 0; }
  int GetAdobeTransform() const noexcept { return FAdobeTransform; }
  // Four components with Adobe's marker: the samples are stored inverted
  // (0 = full ink), as Adobe's applications write CMYK JPEG, so an image
  // object needs /Decode [1 0 1 0 1 0 1 0].
  bool IsInvertedCmyk() const noexcept { return FComponents == 4 && HasAdobeMarker(); }

  // Decodes the data (libjpeg) and draws it upright; EFormatError when it
  // cannot be decoded.
  void Draw(TBitmap& target) const override;
  // Keeps the bytes after checking the markers up to the end of image: a
  // start-of-image marker, one baseline, extended or progressive frame header
  // with 8-bit samples and 1, 3 or 4 components, a scan and the end-of-image
  // marker; then libjpeg decodes the data once to check it.
  void LoadFromBytes(std::string_view bytes) override;
  // Writes the JPEG data unchanged.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  // Decodes data onto target turned by orientation, or only checks it without a target.
  static void Decode(const std::string& data, TBitmap* target, int orientation);

  std::string FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int FComponents = 0;
  int FPrecision = 0;
  int FAdobeTransform = -1;
  int FOrientation = 1;
};

}  // namespace folium

#pragma once
// A JPEG picture. Its data stays exactly as loaded, so that PDF can embed it
// unchanged; the size and colour layout come from the frame header, and the
// picture is decoded only when it is drawn onto a raster.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <folium/platform/graphic.h>

namespace folium {

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;

  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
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

  // Decodes the data (libjpeg) and draws it; EFormatError when it cannot be decoded.
  void Draw(TBitmap& target) const override;
  // Keeps the bytes after checking the markers up to the first scan: a
  // start-of-image marker, one baseline, extended or progressive frame header
  // with 8-bit samples and 1, 3 or 4 components, and a scan.
  void LoadFromBytes(std::string_view bytes) override;
  // Writes the JPEG data unchanged.
  void SaveToStream(TStream& stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  std::string FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int FComponents = 0;
  int FPrecision = 0;
  int FAdobeTransform = -1;
};

}  // namespace folium

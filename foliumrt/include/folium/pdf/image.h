#pragma once
// Image objects: one image XObject per picture, shared by every page that
// shows it. JPEG pictures are embedded as they are; every other picture is
// rasterised into 8-bit RGB samples.

#include <cstdint>

#include <folium/pdf/object.h>

namespace folium {

class TGraphic;
class TJPEGImage;

class TPdfImage : public TPdfStream {
 public:
  TPdfImage(TCreateKey key, const TGraphic& image);

  // The picture the object was made from. Only its identity counts: the
  // picture may be released before the document is written, so never read it.
  const TGraphic* GetGraphic() const noexcept { return FGraphic; }
  // The identity of that picture, which no later picture shares.
  uint64_t GetGraphicSerial() const noexcept { return FGraphicSerial; }

 protected:
  // Appends the object to the document's image list and names it "X" + position.
  void Enlist();

 private:
  const TGraphic* FGraphic;
  uint64_t FGraphicSerial;
};

class TPdfJpeg : public TPdfImage {
 public:
  TPdfJpeg(TCreateKey key, const TJPEGImage& image);
  // The JPEG data unchanged, with the colour space its components call for.
  static TPdfJpeg* Create(const TJPEGImage& image);
};

class TPdfBitmap : public TPdfImage {
 public:
  TPdfBitmap(TCreateKey key, const TGraphic& image);
  // The picture drawn over white at its natural size, rows from the top.
  static TPdfBitmap* Create(const TGraphic& image);
};

}  // namespace folium

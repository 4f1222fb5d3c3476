#pragma once
// Image objects: one image XObject per picture, shared by every page that
// shows it. JPEG pictures are embedded as they are; every other picture is
// rasterised into 8-bit RGB samples.

#include <cstdint>
#include <string>

#include <folium/pdf/object.h>

namespace folium {

class TGraphic;
class TJPEGImage;

class TPdfImage : public TPdfStream {
 public:
  // An image of the picture's size, or of width x height samples.
  TPdfImage(TCreateKey key, const TGraphic& image);
  TPdfImage(TCreateKey key, const TGraphic& image, int32_t width, int32_t height);

  // The picture the object was made from. Only its identity counts: the
  // picture may be released before the document is written, so never read it.
  const TGraphic* GetGraphic() const noexcept { return FGraphic; }
  // The identity of that picture, which no later picture shares.
  uint64_t GetGraphicSerial() const noexcept { return FGraphicSerial; }

  // What the image was made from, for reusing it for a picture of the same
  // content: a hash of the bytes and the bytes themselves, where the stream
  // data is not the same bytes already (raster images).
  uint64_t GetContentHash() const noexcept { return FContentHash; }
  const std::string& GetContent() const noexcept { return FContent; }
  void SetContent(uint64_t hash, std::string content) {
    FContentHash = hash;
    FContent = std::move(content);
  }

 protected:
  // Appends the object to the document's image list and names it "X" + position.
  void Enlist();

 private:
  const TGraphic* FGraphic;
  uint64_t FGraphicSerial;
  uint64_t FContentHash = 0;
  std::string FContent;
};

class TPdfJpeg : public TPdfImage {
 public:
  TPdfJpeg(TCreateKey key, const TJPEGImage& image);
  // The JPEG data unchanged, with the colour space its components call for.
  static TPdfJpeg* Create(TPdfContext& context, const TJPEGImage& image);
};

class TPdfBitmap : public TPdfImage {
 public:
  TPdfBitmap(TCreateKey key, const TGraphic& image);
  // The picture drawn over white at its natural size, rows from the top; a
  // picture with transparent pixels gets its colours as they are and its
  // coverage as a soft mask (/SMask), so that what lies beneath shows.
  static TPdfBitmap* Create(TPdfContext& context, const TGraphic& image);
};

}  // namespace folium

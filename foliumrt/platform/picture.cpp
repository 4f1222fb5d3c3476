/*
 * Turns encoded image bytes into a graphic whose class is picked from the data's signature, so a
 * file name's extension plays no part. Loading from a file or stream ends in the same byte loader,
 * and saving is left to the held graphic.
 */
#include <folium/platform/picture.h>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>
#include <folium/platform/png_image.h>
#include <folium/platform/stream.h>

#include "core/byte_reader.h"

namespace folium {

std::unique_ptr<TGraphic> TPicture::CreateGraphic(std::string_view bytes) {
  const TByteReader r(bytes, "picture");
  std::unique_ptr<TGraphic> graphic;
  // On short data substr(0, n) just returns less and fails to match, but substr(40, 4) throws
  // below 40 bytes, so the EMF test must call Has first.
  if (bytes.substr(0, 2) == "BM")
    graphic = std::make_unique<TBitmap>();
  else if (bytes.substr(0, 2) == "\xFF\xD8")
    graphic = std::make_unique<TJPEGImage>();
  else if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
    graphic = std::make_unique<TPngImage>();
  else if (r.Has(40, 4) && r.U32LEAt(0) == 1 && bytes.substr(40, 4) == " EMF")
    graphic = std::make_unique<TMetafile>();
  else
    throw EFormatError(TErrorCode::kUnsupported,
                       "Unknown picture format: the data is not a BMP, JPEG, PNG or EMF picture");
  graphic->LoadFromBytes(bytes);
  return graphic;
}

// FGraphic is assigned only after decoding succeeds, so a throw keeps the previous picture.
void TPicture::LoadFromBytes(std::string_view bytes) { FGraphic = CreateGraphic(bytes); }

void TPicture::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadRest()); }

void TPicture::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TPicture::SaveToStream(TStream& stream) const {
  // With no graphic loaded, nothing is written.
  if (FGraphic) FGraphic->SaveToStream(stream);
}

void TPicture::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, TFileMode::fmCreate);
  SaveToStream(file);
  file.Flush();
}

}  // namespace folium

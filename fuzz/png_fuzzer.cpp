// PNG pictures: the header check, then decoding through libpng onto a raster.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/png_image.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    folium::TPngImage picture;
    picture.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    folium::TBitmap raster(picture.GetWidth(), picture.GetHeight());
    picture.Draw(raster);
  } catch (const folium::EFolium&) {
  }
  return 0;
}

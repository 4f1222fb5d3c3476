// BMP files: the header checks, colour tables, bit fields and run-length decoding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    folium::TBitmap picture;
    picture.LoadFromBytes(bytes);
    folium::TBitmap raster(picture.GetWidth(), picture.GetHeight());
    picture.Draw(raster);
  } catch (const folium::EFolium&) {
  }
  try {
    // The same bytes as a device-independent bitmap of a metafile record: the
    // first byte tells how many of the following ones are the header.
    if (size > 0) {
      const std::string_view rest = bytes.substr(1);
      const size_t split = data[0] < rest.size() ? data[0] : rest.size();
      folium::TBitmap dib;
      dib.LoadFromDib(rest.substr(0, split), rest.substr(split));
    }
  } catch (const folium::EFolium&) {
  }
  return 0;
}

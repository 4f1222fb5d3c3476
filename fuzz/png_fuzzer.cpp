// PNG pictures: the library's own part of reading them. The signature and
// header check, the glue that turns libpng's errors into exceptions, and the
// two ways pixels reach a raster: with their coverage kept apart (as images
// with transparency are written) and composited onto a smaller raster (as a
// placement draws them). libpng's own decoding is Debian's uninstrumented
// library: libFuzzer's coverage cannot see into it, only into this code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/png_image.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    folium::TPngImage picture;
    picture.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    folium::TBitmap raster(picture.GetWidth(), picture.GetHeight());
    std::vector<uint8_t> alpha;
    picture.DrawTransparent(raster, alpha);
    folium::TBitmap smaller(std::max(1, picture.GetWidth() / 2), std::max(1, picture.GetHeight() / 3));
    picture.Draw(smaller);
  } catch (const folium::EFolium&) {
  }
  return 0;
}

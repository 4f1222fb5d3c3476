// JSON document descriptions (the folium command): any input ends in a
// generated document or in a clear error, never a crash or a hang. Run it
// with -dict=fuzz/json.dict: the format's words get it past the key checks.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <folium/component/folium.h>
#include <folium/core/exception.h>
#include <folium/platform/stream.h>

#include "json_document.h"

namespace {

// A 2 x 2 BMP of 24 bits: every picture the input names, except those whose
// name says "missing", so that picture sizes and placement get exercised
// without touching the disk.
std::string Picture(const std::string& path) {
  if (path.find("missing") != std::string::npos) throw std::runtime_error("no such file");
  static const unsigned char kBmp[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};               // two rows, padded
  return std::string(reinterpret_cast<const char*>(kBmp), sizeof kBmp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  folium::json::TReadOptions options;
  options.ReadFile = Picture;
  try {
    folium::TFolium document;
    folium::json::BuildDocument(text, document, options);
    folium::TMemoryStream pdf;
    document.GenerateToStream(pdf);
  } catch (const folium::EFolium&) {
  }
  return 0;
}

// RTF files: the styledtext reader, and the writer's promise that what it
// writes reads back as the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <folium/core/exception.h>

#include "rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const styledtext::TStyledDocument document = styledtext::ReadRtf(bytes);
    if (styledtext::ReadRtf(styledtext::WriteRtf(document)) != document) std::abort();
  } catch (const folium::EFolium&) {
  }
  return 0;
}

// Face validation of arbitrary font files: a face either passes or fails with
// the library's exception. A face that passes must then read and subset
// without error, since the registry relies on exactly that: TrueType faces
// through our subsetter, CFF-flavoured ones through the OpenType subsetter.
#include <cstddef>
#include <cstdint>
#include <string>

#include <folium/core/exception.h>

#include "fonts/face_check.h"
#include "fonts/sfnt_data.h"
#include "fonts/subset_opentype.h"
#include "fonts/truetype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t faceIndex = 0; faceIndex < 2; ++faceIndex) {
    std::unique_ptr<folium::TSfntFontData> face;
    try {
      face = std::make_unique<folium::TSfntFontData>(bytes, faceIndex);
      folium::CheckFace(*face, faceIndex, "fuzz.ttf");
    } catch (const folium::EFolium&) {
      continue;
    }
    folium::TTrueTypeReader reader;
    reader.SetFontData(face.get());
    auto map = reader.ParseTtfCmapSection();
    if (!map) map = std::make_unique<folium::THashInt>();
    const int32_t chars[] = {' ', 'A', 0x4E2D};
    if (folium::IsCffFace(*face))
      folium::SubsetOpenType(*face, faceIndex, chars);
    else
      reader.GenerateTtfSubset(*face, *map, chars, "AAAAAA+Fuzz");
  }
  return 0;
}

// Subset programs of a font file: character map, subset of a few of its
// characters, the face's glyph names. The program written must itself be a
// font whose table directory and character map read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <folium/core/exception.h>

#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<folium::TSfntFontData> face;
  try {
    face = std::make_unique<folium::TSfntFontData>(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const folium::EFolium&) {
    return 0;
  }
  folium::TTrueTypeReader reader;
  reader.SetFontData(face.get());
  auto map = reader.ParseTtfCmapSection();
  if (!map) map = std::make_unique<folium::THashInt>();

  // Some characters the face maps, spread over its map, and some common ones.
  std::vector<int32_t> chars = {' ', 'A', 'e', 0xE9, 0x20AC};
  const int32_t n = map->Count();
  for (int32_t k = 0; k < 8 && n > 0; ++k) chars.push_back(map->GetIndex(static_cast<int32_t>(int64_t{n} * k / 8)));
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());

  reader.GenerateTtfSubset(*face, *map, chars, "AAAAAA+Fuzz");
  const std::string program = reader.GetPageStream().DataString();
  if (!program.empty()) {
    try {
      folium::TSfntFontData subset(program);
      folium::TTrueTypeReader back;
      back.SetFontData(&subset);
      if (!back.ParseTtfCmapSection()) __builtin_trap();
    } catch (const folium::EFolium&) {
      __builtin_trap();  // our own program must read back
    }
  }
  std::vector<std::string> names;
  reader.GetPostScriptNames(*face, *map, chars, names);
  if (names.size() != chars.size()) __builtin_trap();
  return 0;
}

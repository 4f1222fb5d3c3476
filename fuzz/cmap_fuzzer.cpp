// Character maps: a whole font file (or collection), or a bare 'cmap' table,
// through the Windows Unicode map parser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <folium/core/exception.h>

#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

namespace {

// A face that has nothing but the given 'cmap'.
class TCmapOnly : public folium::TFontDataSource {
 public:
  explicit TCmapOnly(std::string table) : FTable(std::move(table)) {}
  int64_t GetFontData(uint32_t tag, uint32_t offset, void* buffer, uint32_t length) override {
    if (tag != folium::MakeTag("cmap")) return -1;
    if (!buffer) return static_cast<int64_t>(FTable.size());
    if (offset > FTable.size()) return -1;
    const size_t n = std::min<size_t>(length, FTable.size() - offset);
    if (n) std::memcpy(buffer, FTable.data() + offset, n);
    return static_cast<int64_t>(n);
  }

 private:
  std::string FTable;
};

void Parse(folium::TFontDataSource& face) {
  folium::TTrueTypeReader reader;
  reader.SetFontData(&face);
  const auto map = reader.ParseTtfCmapSection();
  if (!map) return;
  for (int32_t i = 1; i < map->Count(); ++i)
    if (map->GetIndex(i - 1) >= map->GetIndex(i) || map->GetIndex(i) > 0xFFFF) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    folium::TSfntFontData face(bytes);
    Parse(face);
  } catch (const folium::EFolium&) {
  }
  TCmapOnly bare(bytes);
  Parse(bare);
  return 0;
}

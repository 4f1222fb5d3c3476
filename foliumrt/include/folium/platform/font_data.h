#pragma once
// Raw sfnt tables of one font face, the way the platform hands them out by tag.

#include <cstdint>
#include <string_view>

#include <folium/export.h>

namespace folium {

// A table tag as a big-endian number: 'cmap' is 0x636D6170.
constexpr uint32_t MakeTag(std::string_view tag) noexcept {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v = (v << 8) | (i < tag.size() ? static_cast<uint8_t>(tag[i]) : 0x20u);
  return v;
}

// The raw tables of one face.
class FOLIUM_API TFontDataSource {
 public:
  TFontDataSource() = default;
  TFontDataSource(const TFontDataSource&) = delete;
  TFontDataSource& operator=(const TFontDataSource&) = delete;
  virtual ~TFontDataSource();

  // With buffer null: the table's length, or -1 when the face has no such table.
  // Otherwise copies min(length, table length - offset) bytes from offset into
  // buffer and returns that count; -1 when the table is absent or offset lies
  // past its end.
  virtual int64_t GetFontData(uint32_t tag, uint32_t offset, void* buffer, uint32_t length) = 0;
};

}  // namespace folium

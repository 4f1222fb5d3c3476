/*
 * Expands a face's 'cmap' table into a hash from character to glyph index. The table is copied
 * whole, a Windows subtable is picked from its directory, and its format 4 segments are walked
 * character by character. Null results when the table, a Windows entry or that format is lacking.
 */
#include "fonts/unicode_map.h"

#include <string>
#include <vector>

#include <folium/core/byte_reader.h>

namespace folium {

std::unique_ptr<THashInt> BuildUnicodeMap(TFontDataSource& face) {
  const uint32_t tag = MakeTag("cmap");
  const int64_t size = face.GetFontData(tag, 0, nullptr, 0);
  if (size < 1 || size > (64 << 20)) return nullptr;
  std::string table(static_cast<size_t>(size), '\0');
  if (face.GetFontData(tag, 0, table.data(), static_cast<uint32_t>(size)) != size) return nullptr;
  TByteReader r(table, "'cmap' table");
  r.Seek(2);
  const uint16_t numTables = r.U16BE();
  int64_t offset = -1;
  for (uint16_t i = 0; i < numTables; ++i) {
    const uint16_t platform = r.U16BE();
    const uint16_t encoding = r.U16BE();
    const uint32_t o = r.U32BE();
    // Encoding 1 replaces an earlier pick; other Windows encodings count only while nothing is
    // picked.
    if (platform == 3 && (encoding == 1 || offset < 0)) offset = o;
  }
  if (offset < 0) return nullptr;
  r.Seek(static_cast<size_t>(offset));
  if (r.U16BE() != 4) return nullptr;
  r.Skip(4);
  const size_t n = r.U16BE() / 2;
  r.Skip(6);
  std::vector<uint16_t> endCode(n), startCode(n), idDelta(n), idRangeOffset(n);
  for (auto& v : endCode) v = r.U16BE();
  r.Skip(2);
  for (auto& v : startCode) v = r.U16BE();
  for (auto& v : idDelta) v = r.U16BE();
  for (auto& v : idRangeOffset) v = r.U16BE();
  const size_t glyphIds = r.Position();
  auto map = std::make_unique<THashInt>();
  for (size_t j = 0; j < n; ++j) {
    // A 16-bit counter would wrap and never pass an end code of 0xFFFF.
    for (uint32_t c = startCode[j]; c <= endCode[j]; ++c) {
      if (idRangeOffset[j] == 0) {
        // The sum wraps at 16 bits: 0x41 plus 0xFFE4 gives glyph 0x25.
        const uint16_t g = static_cast<uint16_t>(c + idDelta[j]);
        if (g != 0) map->Put(static_cast<int32_t>(c), g);
      } else {
        // The offset counts from its own array slot, 2 * (n - j) bytes before glyphIds: n = 4, j =
        // 1, offset 8 starts at glyphIds + 2.
        const size_t at = glyphIds + idRangeOffset[j] - 2 * (n - j) + 2 * (c - startCode[j]);
        const uint16_t e = r.U16BEAt(at);
        if (e != 0 && e != 0xFFFF) map->Put(static_cast<int32_t>(c), static_cast<uint16_t>(e + idDelta[j]));
      }
    }
  }
  return map;
}

}  // namespace folium

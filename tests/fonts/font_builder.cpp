/*
 * Fonts are assembled as strings from the inside out: character map subtables, the table that
 * holds them, then the file around its tables. Each level takes the finished bytes of the one
 * below and computes the offsets to them. Contents are not validated.
 */
#include "fonts/font_builder.h"

namespace folium::test {

// Keeps the low 16 bits: 0x12345 becomes 23 45.
std::string BE16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string BE32(uint32_t v) { return BE16(v >> 16) + BE16(v & 0xFFFF); }
uint16_t GetBE16(const std::string& s, size_t pos) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s.at(pos)) << 8) | static_cast<uint8_t>(s.at(pos + 1)));
}
uint32_t GetBE32(const std::string& s, size_t pos) {
  return (uint32_t{GetBE16(s, pos)} << 16) | GetBE16(s, pos + 2);
}

std::string Cmap4(const std::vector<TCmapSegment>& segments) {
  std::vector<TCmapSegment> segs = segments;
  // Delta 1 maps 0xFFFF to glyph 0, modulo 65536.
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  const auto n = static_cast<uint32_t>(segs.size());
  std::string ends, starts, deltas, offsets, glyphs;
  uint32_t glyphCount = 0;
  for (uint32_t j = 0; j < n; ++j) {
    ends += BE16(segs[j].End);
    starts += BE16(segs[j].Start);
    deltas += BE16(segs[j].Delta);
    if (segs[j].Glyphs.empty()) {
      offsets += BE16(0);
    } else {
      // Counted from this offset's own position: past the remaining offsets, then past glyphs
      // already stored. With n = 2, j = 0 and none stored, that is 4 bytes.
      offsets += BE16(2 * (n - j) + 2 * glyphCount);
      for (uint16_t g : segs[j].Glyphs) glyphs += BE16(g);
      glyphCount += static_cast<uint32_t>(segs[j].Glyphs.size());
    }
  }
  std::string body = BE16(2 * n) + BE16(0) + BE16(0) + BE16(0) + ends + BE16(0) + starts + deltas + offsets + glyphs;
  return BE16(4) + BE16(static_cast<uint32_t>(body.size() + 6)) + BE16(0) + body;
}

std::string CmapTable(const std::vector<TCmapRecord>& records) {
  std::string head = BE16(0) + BE16(static_cast<uint32_t>(records.size()));
  std::string subs;
  const auto base = static_cast<uint32_t>(4 + 8 * records.size());
  for (const auto& r : records) {
    head += BE16(r.PlatformID) + BE16(r.EncodingID) + BE32(base + static_cast<uint32_t>(subs.size()));
    subs += r.Subtable;
  }
  return head + subs;
}

std::string BuildSfnt(const std::map<std::string, std::string>& tables) {
  const auto n = static_cast<uint32_t>(tables.size());
  uint32_t p = 1, e = 0;
  // Finds the largest power of two up to n: 10 tables give p = 8, e = 3.
  while (p * 2 <= n) {
    p *= 2;
    ++e;
  }
  std::string head = BE32(0x00010000) + BE16(n) + BE16(16 * p) + BE16(e) + BE16(16 * (n - p));
  std::string body;
  uint32_t offset = 12 + 16 * n;
  for (const auto& [tag, data] : tables) {
    std::string padded = data;
    // Tables are padded to four bytes for the checksum and the next offset, but the directory
    // records the unpadded length.
    padded.resize((data.size() + 3) & ~size_t{3}, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4) sum += GetBE32(padded, i);
    head += tag.substr(0, 4) + BE32(sum) + BE32(offset) + BE32(static_cast<uint32_t>(data.size()));
    body += padded;
    offset += static_cast<uint32_t>(padded.size());
  }
  return head + body;
}

}  // namespace folium::test

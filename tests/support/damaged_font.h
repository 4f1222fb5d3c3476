#pragma once
// Damaged copies of good TrueType faces, made in memory by the tests: the
// kinds of damage font files met in the wild have.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <folium/platform/font_data.h>

#include "core/byte_reader.h"

#include "support/test_support.h"

namespace folium::test {

inline const std::string kGoodFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace detail {

struct TEntry {
  size_t at;  // position of the directory entry
  uint32_t offset, length;
};

inline TEntry Find(const std::string& font, const char* tag) {
  TByteReader r(font);
  const uint16_t n = r.U16BEAt(4);
  for (size_t i = 0; i < n; ++i) {
    const size_t at = 12 + 16 * i;
    if (r.U32BEAt(at) == MakeTag(tag)) return {at, r.U32BEAt(at + 8), r.U32BEAt(at + 12)};
  }
  ADD_FAILURE() << tag;
  return {};
}

inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

}  // namespace detail

// The glyph of 'A' in the DejaVu Sans faces, by their 'cmap'.
constexpr uint32_t kGlyphOfA = 36;

// A copy of the face in file with one kind of damage: "truncated glyf" (the
// glyph records stop half-way), "loca past glyf", "glyph record" ('A' does
// not parse), "table past the end" ('hmtx'), "file cut short", "no cmap".
// The face must be a DejaVu Sans face with long 'loca' offsets.
inline std::string DamagedFace(const std::string& kind, const std::string& file = kGoodFace) {
  using detail::Find;
  using detail::Put32;
  std::string font = ReadFile(file);
  const detail::TEntry head = Find(font, "head"), loca = Find(font, "loca"), glyf = Find(font, "glyf");
  const bool longLoca = TByteReader(font).U16BEAt(head.offset + 50) != 0;
  EXPECT_TRUE(longLoca) << file;
  const size_t entryA = loca.offset + 4 * kGlyphOfA;
  if (kind == "truncated glyf") {
    // Every glyph after the middle of the records is cut off.
    Put32(font, glyf.at + 12, glyf.length / 2);
  } else if (kind == "loca past glyf") {
    Put32(font, entryA + 4, glyf.length + 400);
  } else if (kind == "glyph record") {
    // 'A' claims 0x7FFF contours ending at point 0xFFFF: its points do not fit its range.
    const uint32_t start = TByteReader(font).U32BEAt(entryA);
    font[glyf.offset + start] = 0x7F;
    font[glyf.offset + start + 1] = static_cast<char>(0xFF);
  } else if (kind == "table past the end") {
    Put32(font, Find(font, "hmtx").at + 8, static_cast<uint32_t>(font.size()) - 8);
  } else if (kind == "file cut short") {
    font.resize(font.size() * 6 / 10);
  } else if (kind == "no cmap") {
    font[Find(font, "cmap").at] = 'x';
  } else {
    ADD_FAILURE() << "no damage called " << kind;
  }
  return font;
}

}  // namespace folium::test

#pragma once
// Builds small TrueType files byte by byte for the font tests: big-endian
// numbers, format 4 character maps and whole sfnt files from their tables.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace folium::test {

std::string BE16(uint32_t v);
std::string BE32(uint32_t v);
uint16_t GetBE16(const std::string& s, size_t pos);
uint32_t GetBE32(const std::string& s, size_t pos);

struct TCmapSegment {
  uint16_t Start;
  uint16_t End;
  uint16_t Delta;
  std::vector<uint16_t> Glyphs;  // empty: idRangeOffset 0; else one entry per code
};

// A format 4 subtable; the closing 0xFFFF segment is added.
std::string Cmap4(const std::vector<TCmapSegment>& segments);

struct TCmapRecord {
  uint16_t PlatformID;
  uint16_t EncodingID;
  std::string Subtable;
};
// A whole 'cmap' table with the records in the given order.
std::string CmapTable(const std::vector<TCmapRecord>& records);

// A font file with these tables (tag -> bytes), directory in tag order.
std::string BuildSfnt(const std::map<std::string, std::string>& tables);

}  // namespace folium::test

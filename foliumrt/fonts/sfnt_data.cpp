/*
 * Parses the table directory of one sfnt face in memory and hands out its tables by tag. The
 * constructor does all the parsing, so later calls only search the map it filled. Tables stay
 * slices of the one file buffer; bytes are copied out only when a caller passes its own buffer.
 */
#include "fonts/sfnt_data.h"

#include <algorithm>
#include <cstring>

#include <folium/core/exception.h>
#include <folium/platform/stream.h>

#include "core/byte_reader.h"

namespace folium {

TSfntFontData::TSfntFontData(std::string Bytes, int32_t FaceIndex) : FBytes(std::move(Bytes)) {
  TByteReader r(FBytes, "font file");
  size_t faceOffset = 0;
  if (r.Size() >= 4 && r.U32BEAt(0) == MakeTag("ttcf")) {
    const uint32_t numFonts = r.U32BEAt(8);
    if (numFonts == 0 || numFonts > static_cast<uint32_t>(INT32_MAX)) r.Fail("bad face count in collection");
    FFaceCount = static_cast<int32_t>(numFonts);
    if (FaceIndex < 0 || FaceIndex >= FFaceCount) r.Fail("no such face in collection");
    // Face offsets follow a 12-byte header, four bytes each: face 2's is at byte 20.
    faceOffset = r.U32BEAt(12 + 4 * static_cast<size_t>(FaceIndex));
  } else if (FaceIndex != 0) {
    r.Fail("no such face");
  }
  r.Seek(faceOffset);
  const uint32_t version = r.U32BE();
  if (version != 0x00010000u && version != MakeTag("true") && version != MakeTag("OTTO"))
    r.Fail("not a TrueType or OpenType font");
  const uint16_t numTables = r.U16BE();
  r.Skip(6);
  // Checked once for all 16-byte records, before the loop reads them.
  if (!r.Has(r.Position(), size_t{16} * numTables)) r.Fail("table directory beyond the end");
  for (uint16_t i = 0; i < numTables; ++i) {
    const uint32_t tag = r.U32BE();
    r.Skip(4);  // checksum: not verified, as no reader of fonts does
    const uint32_t offset = r.U32BE();
    const uint32_t length = r.U32BE();
    // Offsets count from the start of the file, in a collection too. Clamping the start first
    // keeps the subtraction below from wrapping: in 1000 bytes, offset 900 with length 300 leaves
    // 100, offset 1200 leaves none.
    const size_t start = std::min<size_t>(offset, FBytes.size());
    const size_t count = std::min<size_t>(length, FBytes.size() - start);
    FTables.emplace(tag, std::string_view(FBytes).substr(start, count));  // the first entry of a tag wins
  }
}

std::unique_ptr<TSfntFontData> TSfntFontData::LoadFromFile(const std::string& FileName, int32_t FaceIndex) {
  TMemoryStream s;
  s.LoadFromFile(FileName);
  return std::make_unique<TSfntFontData>(s.Data(), FaceIndex);
}

// A missing table and an empty one look alike here; HasTable tells them apart.
std::string_view TSfntFontData::Table(uint32_t tag) const noexcept {
  const auto it = FTables.find(tag);
  return it == FTables.end() ? std::string_view() : it->second;
}

std::vector<uint32_t> TSfntFontData::Tags() const {
  std::vector<uint32_t> tags;
  for (const auto& entry : FTables) tags.push_back(entry.first);
  return tags;
}

int64_t TSfntFontData::GetFontData(uint32_t tag, uint32_t offset, void* buffer, uint32_t length) {
  const auto it = FTables.find(tag);
  if (tag != 0 && it == FTables.end()) return -1;
  const std::string_view t = tag == 0 ? std::string_view(FBytes) : it->second;  // tag 0: the whole file
  // A null buffer asks for the full size, whatever the offset and length.
  if (!buffer) return static_cast<int64_t>(t.size());
  // An offset exactly at the end passes and yields 0 bytes, not -1.
  if (offset > t.size()) return -1;
  const size_t n = std::min<size_t>(length, t.size() - offset);
  if (n > 0) std::memcpy(buffer, t.data() + offset, n);
  return static_cast<int64_t>(n);
}

}  // namespace folium

/*
 * Loads sfnt tables from a face into an in-memory big-endian stream and turns a Windows format 4
 * character map into a code-to-glyph table. OpenTtf replaces the current stream with a whole
 * table, and the Seek, Skip, Read and Write helpers then share that stream's single position, so
 * the order of calls decides what each one sees. Glyph outlines bypass the stream and are fetched
 * straight from the face. Reads past the end yield zeros or short strings instead of failing, so
 * parsing loops need their own bounds.
 */
#include "fonts/truetype.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace folium {

namespace {

// No sfnt table comes near this; a face claiming more is not believed, so a
// lying size can never make us allocate gigabytes.
constexpr int64_t kMaxTableSize = int64_t{1} << 28;

// A valid format 4 map covers each of the 65536 codes at most once. Segments
// that overlap far beyond that only come from damaged fonts; past this many
// codes visited the rest of the map is ignored, which bounds the work.
constexpr int64_t kMaxCmapCodeVisits = int64_t{4} * 65536;

// Big-endian word at pos, where each byte outside the string counts as 0. A word whose first byte
// is the last of the string therefore keeps its high half: a final 0x12 reads as 0x1200.
uint16_t WordAt(const std::string& s, int64_t pos) noexcept {
  auto byte = [&](int64_t p) -> uint16_t {
    return p >= 0 && p < static_cast<int64_t>(s.size()) ? static_cast<uint8_t>(s[static_cast<size_t>(p)]) : 0;
  };
  return static_cast<uint16_t>((byte(pos) << 8) | byte(pos + 1));
}

}  // namespace

// --- TPDFStream

int64_t TPDFStream::Read(void* Buffer, int64_t Count) {
  const int64_t n = std::min(Count, GetSize() - FPosition);
  if (n <= 0) return 0;
  std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

// The data ends where the write ends: with 10 bytes held and the position at 4, writing 2 leaves
// 6. Patching a field in the middle thus drops what followed it.
int64_t TPDFStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  FDataString.resize(static_cast<size_t>(FPosition + Count));
  std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

// From soEnd the offset counts backwards, so 4 means four bytes before the end. The result is
// clamped to the data, which keeps the position valid for the pointer arithmetic in Read and
// Write.
int64_t TPDFStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t p = FPosition;
  switch (Origin) {
    case TSeekOrigin::soBeginning: p = Offset; break;
    case TSeekOrigin::soCurrent: p = FPosition + Offset; break;
    case TSeekOrigin::soEnd: p = GetSize() - Offset; break;
  }
  FPosition = std::clamp<int64_t>(p, 0, GetSize());
  return FPosition;
}

// Growth appends zero bytes; shrinking pulls the position back to the new end.
void TPDFStream::SetSize(int64_t NewSize) {
  NewSize = std::max<int64_t>(NewSize, 0);
  FDataString.resize(static_cast<size_t>(NewSize));
  FPosition = std::min(FPosition, NewSize);
}

std::string TPDFStream::ReadString(int64_t Count) {
  const int64_t n = std::min(Count, GetSize() - FPosition);
  if (n <= 0) return {};
  std::string s = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
  FPosition += n;
  return s;
}

// --- TTrueTypeReader: table access

TTrueTypeReader::TTrueTypeReader() : pageStream(std::make_unique<TPDFStream>()) {}
TTrueTypeReader::~TTrueTypeReader() = default;

// Asks for the size first, then for the bytes, and accepts only a complete copy. On failure the
// previous stream stays in place, so callers must check the result before reading.
bool TTrueTypeReader::OpenTtf(std::string_view name) {
  if (!FFace) return false;
  const uint32_t tag = NameToKeySwap(name);
  const int64_t size = FFace->GetFontData(tag, 0, nullptr, 0);
  if (size < 1 || size > kMaxTableSize) return false;
  std::string data(static_cast<size_t>(size), '\0');
  if (FFace->GetFontData(tag, 0, data.data(), static_cast<uint32_t>(size)) != size) return false;
  NewPageStream(std::move(data));
  return true;
}

void TTrueTypeReader::NewPageStream(std::string data) { pageStream = std::make_unique<TPDFStream>(std::move(data)); }

// Leaves pageStream and its position alone, so it can be called while another table is being read.
// Any bad range or short read gives an empty string.
std::string TTrueTypeReader::ReadTtfGlyf(int32_t Offset, int32_t Size) {
  if (!FFace || Size <= 0 || Offset < 0) return {};
  static constexpr uint32_t kGlyf = NameToKeySwap("glyf");
  // Check the range against the table before allocating: 'loca' may lie.
  const int64_t length = FFace->GetFontData(kGlyf, 0, nullptr, 0);
  // Summed in 64 bits, as two large int32_t values would overflow.
  if (length < 0 || int64_t{Offset} + Size > length) return {};
  std::string data(static_cast<size_t>(Size), '\0');
  if (FFace->GetFontData(kGlyf, static_cast<uint32_t>(Offset), data.data(), static_cast<uint32_t>(Size)) != Size)
    return {};
  return data;
}

int32_t TTrueTypeReader::PosTtf() const noexcept { return static_cast<int32_t>(pageStream->Position()); }
int32_t TTrueTypeReader::SizeTtf() const noexcept { return static_cast<int32_t>(pageStream->DataString().size()); }
void TTrueTypeReader::SeekTtf(int32_t offs) { pageStream->Seek(offs, TSeekOrigin::soBeginning); }
void TTrueTypeReader::SkipTtf(int32_t offs) { pageStream->Seek(offs, TSeekOrigin::soCurrent); }

uint16_t TTrueTypeReader::ReadTtfWord() {
  if (uint32_t v = 0; pageStream->ReadBigEndian(2, v)) return static_cast<uint16_t>(v);
  // Zeroed first, so bytes that Read cannot deliver count as 0.
  uint8_t b[2] = {0, 0};
  pageStream->Read(b, 2);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t TTrueTypeReader::ReadTtfDWord() {
  if (uint32_t v = 0; pageStream->ReadBigEndian(4, v)) return v;
  // The high word is read in a statement of its own because each read advances the stream.
  const uint32_t hi = ReadTtfWord();
  return (hi << 16) | ReadTtfWord();
}

std::string TTrueTypeReader::ReadTtfShortString() {
  uint8_t len = 0;
  if (pageStream->Read(&len, 1) != 1) return {};
  return pageStream->ReadString(len);
}

void TTrueTypeReader::WriteTtfWord(uint16_t Value) {
  const uint8_t b[2] = {static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)};
  pageStream->Write(b, 2);
}

void TTrueTypeReader::WriteTtfDWord(uint32_t Value) {
  WriteTtfWord(static_cast<uint16_t>(Value >> 16));
  WriteTtfWord(static_cast<uint16_t>(Value));
}

// Writes exactly Size bytes, cutting longer data and padding shorter data with zeros: "ab" with
// Size 4 becomes 'a', 'b', 0, 0.
void TTrueTypeReader::WriteTtf(std::string_view data, int32_t Size) {
  if (Size <= 0) return;
  std::string bytes(data.substr(0, static_cast<size_t>(Size)));
  bytes.resize(static_cast<size_t>(Size), '\0');
  pageStream->Write(bytes.data(), Size);
}

void TTrueTypeReader::WriteTtfString(std::string_view data) {
  pageStream->Write(data.data(), static_cast<int64_t>(data.size()));
}

// Widens each byte to a big-endian 16-bit unit, "A" becoming 00 41. This matches UTF-16 only for
// Latin-1 input; UTF-8 sequences would be split into separate characters.
void TTrueTypeReader::WriteTtfUnicode(std::string_view data) {
  std::string units;
  units.reserve(data.size() * 2);
  for (char c : data) {
    units.push_back('\0');
    units.push_back(c);
  }
  WriteTtfString(units);
}

// --- The character map

std::unique_ptr<THashInt> TTrueTypeReader::ParseTtfCmapSection() {
  if (!OpenTtf("cmap")) return nullptr;
  SeekTtf(2);
  const uint16_t numTables = ReadTtfWord();
  bool taken = false;
  uint32_t offset = 0;
  for (uint32_t i = 0; i < numTables && PosTtf() < SizeTtf(); ++i) {
    const uint16_t platformID = ReadTtfWord();
    const uint16_t encodingID = ReadTtfWord();
    const uint32_t subtable = ReadTtfDWord();
    // The Windows Unicode BMP map wins; the first other Windows map (such as
    // the symbol map) serves when there is none.
    if (platformID == 3 && (encodingID == 1 || !taken)) {
      offset = subtable;
      taken = true;
    }
  }
  if (!taken || offset >= static_cast<uint32_t>(SizeTtf())) return nullptr;
  SeekTtf(static_cast<int32_t>(offset));
  if (ReadTtfWord() != 4) return nullptr;
  SkipTtf(4);
  // The table stores twice the segment count. The skips around it pass the length and language,
  // then the three binary search fields.
  const int32_t n = ReadTtfWord() / 2;
  SkipTtf(6);
  std::vector<uint16_t> endCode(static_cast<size_t>(n)), startCode(static_cast<size_t>(n)),
      idDelta(static_cast<size_t>(n)), idRangeOffset(static_cast<size_t>(n));
  for (auto& v : endCode) v = ReadTtfWord();
  SkipTtf(2);
  for (auto& v : startCode) v = ReadTtfWord();
  for (auto& v : idDelta) v = ReadTtfWord();
  for (auto& v : idRangeOffset) v = ReadTtfWord();
  const int64_t G = PosTtf();  // start of glyphIdArray

  const std::string& table = pageStream->DataString();
  const auto tableSize = static_cast<int64_t>(table.size());
  // Built in a dense array first (-1: no entry): later segments overwrite
  // earlier ones as in the map itself, and the map then receives its keys in
  // ascending order instead of paying for insertions in the middle.
  std::vector<int32_t> glyphs(65536, -1);
  int64_t budget = kMaxCmapCodeVisits;
  for (int32_t j = 0; j < n && budget > 0; ++j) {
    const int32_t first = startCode[static_cast<size_t>(j)];
    const int32_t last = endCode[static_cast<size_t>(j)];
    const uint16_t delta = idDelta[static_cast<size_t>(j)];
    const uint16_t rangeOffset = idRangeOffset[static_cast<size_t>(j)];
    if (last < first) continue;
    // The whole segment is charged before it is walked, so the one that exhausts the budget is
    // still finished.
    budget -= last - first + 1;
    if (rangeOffset == 0) {
      for (int32_t c = first; c <= last; ++c) {
        // The sum wraps modulo 65536: code 65 with delta 65504 gives glyph 33. The usual closing
        // segment, 0xFFFF with delta 1, wraps to 0 and adds no entry.
        const auto g = static_cast<uint16_t>(c + delta);
        if (g != 0) glyphs[static_cast<size_t>(c)] = g;
      }
    } else {
      // rangeOffset counts from its own slot in idRangeOffset, which lies 2 * (n - j) bytes before
      // G. With n = 3, j = 1 and rangeOffset 4, entries equals G, the first glyph entry.
      const int64_t entries = G + rangeOffset - int64_t{2} * (n - j);
      for (int32_t c = first; c <= last; ++c) {
        const int64_t pos = entries + int64_t{2} * (c - first);
        if (pos >= tableSize) break;  // from here on every entry reads as 0
        const uint16_t e = WordAt(table, pos);
        if (e != 0 && e != 0xFFFF) glyphs[static_cast<size_t>(c)] = static_cast<uint16_t>(e + delta);
      }
    }
  }
  auto map = std::make_unique<THashInt>();
  map->Reserve(static_cast<int32_t>(std::count_if(glyphs.begin(), glyphs.end(), [](int32_t g) { return g >= 0; })));
  for (int32_t c = 0; c < 65536; ++c)
    if (glyphs[static_cast<size_t>(c)] >= 0) map->Put(c, glyphs[static_cast<size_t>(c)]);
  return map;
}

}  // namespace folium

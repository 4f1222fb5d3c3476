#pragma once
// Reading and subsetting TrueType faces: the in-memory table buffer, the
// big-endian reader over it, the Windows Unicode character map and the
// subset program builder.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <folium/core/hash.h>
#include <folium/platform/font_data.h>
#include <folium/platform/stream.h>

namespace folium {

// An in-memory stream over a byte string. Unlike TMemoryStream, a write cuts
// off everything after the bytes written, seeking from the end counts
// backwards (soEnd with offset 0 is the end, 4 is four bytes before it), and
// every seek is clamped to 0..length instead of failing.
class TPDFStream : public TStream {
 public:
  explicit TPDFStream(std::string AString = {}) : FDataString(std::move(AString)) {}

  // Copies min(Count, length - position) bytes; returns how many.
  int64_t Read(void* Buffer, int64_t Count) override;
  // Length := position + Count, then the bytes go at position; returns Count.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // soBeginning: Offset; soCurrent: position + Offset; soEnd: length - Offset;
  // the result clamped to 0..length.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FDataString.size()); }
  // Length := NewSize (negative counts as 0); the position stays unless past the end.
  void SetSize(int64_t NewSize) override;

  // The next min(Count, length - position) bytes.
  std::string ReadString(int64_t Count);

  const std::string& DataString() const noexcept { return FDataString; }
  int64_t Position() const noexcept { return FPosition; }

  // The next Size (at most 4) bytes as a big-endian number, without going
  // through Read, when that many are left; else false, and nothing is read.
  bool ReadBigEndian(int Size, uint32_t& Value) noexcept {
    if (FPosition < 0 || static_cast<int64_t>(FDataString.size()) - FPosition < Size) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(FDataString.data()) + FPosition;
    uint32_t v = 0;
    for (int i = 0; i < Size; ++i) v = (v << 8) | p[i];
    Value = v;
    FPosition += Size;
    return true;
  }

 private:
  std::string FDataString;
  int64_t FPosition = 0;
};

// The four bytes of Value in reverse order.
constexpr uint32_t SwapInt(uint32_t Value) noexcept {
  return (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24);
}

// The first four bytes of name as a little-endian number (first character in
// the lowest byte); missing bytes count as 0, an empty name gives 0.
constexpr uint32_t NameToKey(std::string_view name) noexcept {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < name.size(); ++i) v |= uint32_t{static_cast<uint8_t>(name[i])} << (8 * i);
  return v;
}

// The tag as a big-endian number (first character in the highest byte): the
// order in which tables sort in a font's directory.
constexpr uint32_t NameToKeySwap(std::string_view name) noexcept { return SwapInt(NameToKey(name)); }

// Reads the raw tables of one face into a table buffer (pageStream), gives
// big-endian access to it, parses the character map and builds subset
// programs. Reads never fail: bytes missing at the end of the buffer read as 0,
// and a table or glyph the face cannot deliver whole is reported as absent or
// empty, so a damaged font degrades instead of raising.
class TTrueTypeReader {
 public:
  TTrueTypeReader();
  TTrueTypeReader(const TTrueTypeReader&) = delete;
  TTrueTypeReader& operator=(const TTrueTypeReader&) = delete;
  ~TTrueTypeReader();

  // The face whose tables are read (not owned; null for none).
  void SetFontData(TFontDataSource* Face) noexcept { FFace = Face; }
  TFontDataSource* GetFontData() const noexcept { return FFace; }

  // Loads the whole table into the buffer. False, with the buffer unchanged,
  // when the face lacks it or cannot deliver it whole.
  bool OpenTtf(std::string_view name);
  // Replaces the buffer with one over data (empty: a fresh buffer to write into).
  void NewPageStream(std::string data = {});
  // Size bytes of 'glyf' from Offset, straight from the face; empty when Size
  // is not positive or the range is not there whole.
  std::string ReadTtfGlyf(int32_t Offset, int32_t Size);

  int32_t PosTtf() const noexcept;
  int32_t SizeTtf() const noexcept;
  void SeekTtf(int32_t offs);
  void SkipTtf(int32_t offs);
  uint16_t ReadTtfWord();
  uint32_t ReadTtfDWord();
  std::string ReadTtfShortString();

  void WriteTtfWord(uint16_t Value);
  void WriteTtfDWord(uint32_t Value);
  // Size bytes: those of data, then zeros if data is shorter.
  void WriteTtf(std::string_view data, int32_t Size);
  void WriteTtfString(std::string_view data);
  // Each byte of data as a 16-bit big-endian unit.
  void WriteTtfUnicode(std::string_view data);

  // Character -> glyph from the face's Windows format 4 character map ((3,1),
  // else the first other Windows subtable); null when the face has none usable.
  std::unique_ptr<THashInt> ParseTtfCmapSection();

  // Builds a self-contained TrueType program holding the glyphs of subset
  // (ascending character codes) and of their components, and leaves it as the
  // buffer's content. UnicodeMap is the face's character -> glyph map.
  // PostScript (the subset font name) is accepted but the program's naming
  // table carries fixed strings. A face without 'hhea', 'head' or 'loca'
  // yields an empty buffer.
  void GenerateTtfSubset(TFontDataSource& Face, const THashInt& UnicodeMap, std::span<const int32_t> subset,
                         std::string_view PostScript, bool symbolic = false);

  // One glyph name (or an empty entry) per subset character, from the face's
  // 'post' table. Uses the buffer.
  void GetPostScriptNames(TFontDataSource& Face, const THashInt& UnicodeMap, std::span<const int32_t> subset,
                          std::vector<std::string>& Post);

  // The table buffer.
  TPDFStream& GetPageStream() noexcept { return *pageStream; }

 private:
  TFontDataSource* FFace = nullptr;
  std::unique_ptr<TPDFStream> pageStream;
};

}  // namespace folium

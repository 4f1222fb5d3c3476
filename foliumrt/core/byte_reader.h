#pragma once
// Bounds-checked reading of binary input (font tables, pictures, metafiles).
// Every read checks that the bytes exist; a read past the end throws
// EFormatError naming what was being read, so malformed input can never cause
// an out-of-bounds access.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <folium/core/exception.h>

namespace folium {

class TByteReader {
 public:
  TByteReader() = default;
  TByteReader(const void* data, size_t size, std::string_view what = "data")
      : FData(static_cast<const uint8_t*>(data)), FSize(size), FWhat(what) {}
  explicit TByteReader(std::string_view bytes, std::string_view what = "data")
      : TByteReader(bytes.data(), bytes.size(), what) {}

  size_t Size() const noexcept { return FSize; }
  size_t Position() const noexcept { return FPos; }
  size_t Remaining() const noexcept { return FSize - FPos; }
  const uint8_t* Data() const noexcept { return FData; }
  std::string_view What() const noexcept { return FWhat; }

  // True when count bytes are available from offset (overflow-safe).
  bool Has(size_t offset, size_t count) const noexcept { return offset <= FSize && count <= FSize - offset; }

  void Seek(size_t offset) {
    if (offset > FSize) Fail("offset beyond the end");
    FPos = offset;
  }
  void Skip(size_t count) {
    Need(count);
    FPos += count;
  }

  uint8_t U8() { Need(1); return FData[FPos++]; }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16BE() { Need(2); const uint16_t v = static_cast<uint16_t>((FData[FPos] << 8) | FData[FPos + 1]); FPos += 2; return v; }
  int16_t I16BE() { return static_cast<int16_t>(U16BE()); }
  uint32_t U32BE() { Need(4); const uint32_t v = LoadBE32(FData + FPos); FPos += 4; return v; }
  int32_t I32BE() { return static_cast<int32_t>(U32BE()); }
  uint16_t U16LE() { Need(2); const uint16_t v = static_cast<uint16_t>(FData[FPos] | (FData[FPos + 1] << 8)); FPos += 2; return v; }
  int16_t I16LE() { return static_cast<int16_t>(U16LE()); }
  uint32_t U32LE() { Need(4); const uint32_t v = LoadLE32(FData + FPos); FPos += 4; return v; }
  int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
  float F32LE() { const uint32_t bits = U32LE(); float f; std::memcpy(&f, &bits, 4); return f; }

  // Reads count bytes at the current position.
  std::string_view Bytes(size_t count) {
    Need(count);
    std::string_view v(reinterpret_cast<const char*>(FData + FPos), count);
    FPos += count;
    return v;
  }

  // A reader over count bytes from offset of this one (positions restart at 0).
  TByteReader Sub(size_t offset, size_t count, std::string_view what = {}) const {
    if (!Has(offset, count)) Fail("range beyond the end");
    return TByteReader(FData + offset, count, what.empty() ? FWhat : what);
  }

  // Random access without moving the position.
  uint16_t U16BEAt(size_t offset) const { Check(offset, 2); return static_cast<uint16_t>((FData[offset] << 8) | FData[offset + 1]); }
  uint32_t U32BEAt(size_t offset) const { Check(offset, 4); return LoadBE32(FData + offset); }
  uint16_t U16LEAt(size_t offset) const { Check(offset, 2); return static_cast<uint16_t>(FData[offset] | (FData[offset + 1] << 8)); }
  uint32_t U32LEAt(size_t offset) const { Check(offset, 4); return LoadLE32(FData + offset); }

  [[noreturn]] void Fail(std::string_view problem) const { Fail(TErrorCode::kMalformedInput, problem); }
  // The same message, for input that is well formed but past a limit or beyond
  // what the reader handles.
  [[noreturn]] void Fail(TErrorCode code, std::string_view problem) const {
    throw EFormatError(code, "Malformed " + std::string(FWhat) + ": " + std::string(problem));
  }

 private:
  static uint32_t LoadBE32(const uint8_t* p) noexcept {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  static uint32_t LoadLE32(const uint8_t* p) noexcept {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  void Need(size_t count) const {
    if (count > FSize - FPos) Fail("unexpected end of data");
  }
  void Check(size_t offset, size_t count) const {
    if (!Has(offset, count)) Fail("read beyond the end");
  }

  const uint8_t* FData = nullptr;
  size_t FSize = 0;
  size_t FPos = 0;
  std::string_view FWhat = "data";
};

}  // namespace folium

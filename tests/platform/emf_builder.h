#pragma once
// Hand-assembled enhanced metafiles for the tests: a header with a chosen
// reference device and frame, then records given as 32-bit fields.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace folium::test {

class TEmfBuilder {
 public:
  // By default one reference pixel is 0.01 mm and the frame spans 0..99 of
  // them, so playing onto (0, 0, 100, 100) maps logical units 1:1 (plus the
  // half unit that addresses unit centres).
  TEmfBuilder() = default;

  TEmfBuilder& Frame(int32_t l, int32_t t, int32_t r, int32_t b) {
    FFrame[0] = l; FFrame[1] = t; FFrame[2] = r; FFrame[3] = b;
    return *this;
  }
  TEmfBuilder& Handles(uint32_t n) { FHandles = n; return *this; }

  // A record of 32-bit fields.
  TEmfBuilder& Add(uint32_t type, std::initializer_list<int64_t> fields) {
    std::string body;
    for (int64_t v : fields) Put(body, static_cast<uint32_t>(v));
    return Raw(type, body);
  }
  // A record with the given body (padded to 4 bytes); size overrides the size field.
  TEmfBuilder& Raw(uint32_t type, std::string body, int64_t size = -1) {
    while (body.size() % 4 != 0) body += '\0';
    std::string rec;
    Put(rec, type);
    Put(rec, static_cast<uint32_t>(size >= 0 ? size : int64_t(body.size() + 8)));
    FRecords += rec + body;
    ++FCount;
    return *this;
  }

  static void Put(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  static uint32_t Float(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
  }

  // The file: header, records, EOF record.
  std::string Bytes(bool withEof = true) const {
    std::string records = FRecords;
    uint32_t count = FCount + 1;
    if (withEof) {
      for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put(records, v);
      ++count;
    }
    std::string s;
    for (uint32_t v : {1u, 108u, 0u, 0u, 99u, 99u}) Put(s, v);  // type, size, bounds
    for (int32_t v : FFrame) Put(s, static_cast<uint32_t>(v));
    Put(s, 0x464D4520);
    Put(s, 0x10000);
    Put(s, static_cast<uint32_t>(108 + records.size()));
    Put(s, count);
    Put(s, FHandles);
    for (int i = 0; i < 3; ++i) Put(s, 0);
    for (uint32_t v : {100u, 100u, 1u, 1u}) Put(s, v);  // device pixels, millimetres
    for (int i = 0; i < 3; ++i) Put(s, 0);
    Put(s, 1000);
    Put(s, 1000);
    return s + records;
  }

 private:
  int32_t FFrame[4] = {0, 0, 99, 99};
  uint32_t FHandles = 4;
  std::string FRecords;
  uint32_t FCount = 0;
};

}  // namespace folium::test

#pragma once
// A short UTF-16 text in 16 bytes. Text whose code units all fit in 8 bits
// (the Latin-1 range, which holds most words of most documents) of up to 15
// units is kept inside the object; anything else in one heap block. Meant for
// the many small texts of a layout tree, where a std::u16string would take 32
// bytes and a heap block for any word past 7 letters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

class FOLIUM_API TCompactText {
 public:
  TCompactText() noexcept { FBytes[kTag] = 0; }
  explicit TCompactText(std::u16string_view text) : TCompactText() { Assign(text); }
  TCompactText(const TCompactText&) = delete;
  TCompactText& operator=(const TCompactText&) = delete;
  ~TCompactText() { Free(); }

  void Assign(std::u16string_view text);
  size_t size() const noexcept { return OnHeap() ? HeapLength() : FBytes[kTag]; }
  bool empty() const noexcept { return size() == 0; }
  char16_t operator[](size_t Index) const noexcept {
    return OnHeap() ? HeapData()[Index] : static_cast<char16_t>(FBytes[Index]);
  }
  // The text into out, reusing out's storage.
  void CopyTo(std::u16string& out) const;
  std::u16string str() const {
    std::u16string out;
    CopyTo(out);
    return out;
  }
  bool operator==(std::u16string_view other) const noexcept;

 private:
  static constexpr size_t kInline = 15;   // units kept inside, one byte each
  static constexpr size_t kTag = 15;      // the last byte: inline length, or kOnHeap
  static constexpr uint8_t kOnHeap = 0xFF;

  bool OnHeap() const noexcept { return FBytes[kTag] == kOnHeap; }
  const char16_t* HeapData() const noexcept;
  uint32_t HeapLength() const noexcept;
  void Free() noexcept;

  // Inline: the units in bytes 0 to 14, the length in byte 15. On the heap:
  // the block's address in bytes 0 to 7, the length in bytes 8 to 11.
  alignas(8) uint8_t FBytes[16];
};

}  // namespace folium

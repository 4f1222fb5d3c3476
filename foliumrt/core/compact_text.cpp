/*
 * Stores a text in a small byte buffer. Short texts with all units below 0x100 sit there one byte
 * per unit; others go to an owned heap array, with its pointer at byte 0 and its length at byte 8.
 * The tag byte holds the inline length or kOnHeap, and readers must check it first.
 */
#include <folium/core/compact_text.h>

#include <algorithm>
#include <cstring>

namespace folium {

const char16_t* TCompactText::HeapData() const noexcept {
  const char16_t* data = nullptr;
  std::memcpy(&data, FBytes, sizeof data);
  return data;
}

uint32_t TCompactText::HeapLength() const noexcept {
  uint32_t length = 0;
  std::memcpy(&length, FBytes + 8, sizeof length);
  return length;
}

// The zero tag leaves an empty inline text, so a second call frees nothing.
void TCompactText::Free() noexcept {
  if (OnHeap()) delete[] HeapData();
  FBytes[kTag] = 0;
}

void TCompactText::Assign(std::u16string_view text) {
  const bool narrow =
      text.size() <= kInline && std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
  if (narrow) {
    Free();
    for (size_t k = 0; k < text.size(); ++k) FBytes[k] = static_cast<uint8_t>(text[k]);
    FBytes[kTag] = static_cast<uint8_t>(text.size());
    return;
  }
  // Longer than 32 bits can count is no word: keep what a length can hold.
  const auto length = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
  // Allocated before the old text is freed: if new throws, the old text stays intact.
  auto* data = new char16_t[length];
  std::copy_n(text.data(), length, data);
  Free();
  std::memcpy(FBytes, &data, sizeof data);
  std::memcpy(FBytes + 8, &length, sizeof length);
  FBytes[kTag] = kOnHeap;
}

void TCompactText::CopyTo(std::u16string& out) const {
  if (OnHeap()) {
    out.assign(HeapData(), HeapLength());
    return;
  }
  const size_t n = FBytes[kTag];
  out.resize(n);
  for (size_t k = 0; k < n; ++k) out[k] = FBytes[k];
}

bool TCompactText::operator==(std::u16string_view other) const noexcept {
  if (OnHeap()) return std::u16string_view(HeapData(), HeapLength()) == other;
  const size_t n = FBytes[kTag];
  if (other.size() != n) return false;
  // Stored bytes widen to the same UTF-16 values, so no conversion is needed.
  for (size_t k = 0; k < n; ++k)
    if (other[k] != FBytes[k]) return false;
  return true;
}

}  // namespace folium

#pragma once
// Maps from a 32-bit signed key to an integer or a byte string, kept as one array
// sorted by key. Used for character sets, character-to-glyph maps, widths and
// glyph names: small, ordered, iterated by position.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/export.h>

namespace folium {

struct FOLIUM_API THashIntItem {
  int32_t Index;
  int32_t Value;
};

struct FOLIUM_API THashStrItem {
  int32_t Index;
  std::string Value;
};

namespace detail {

// The common sorted-array machinery; Item has Index and Value fields.
template <class Item, class Value>
class FOLIUM_API TSortedMap {
 public:
  TSortedMap() = default;
  TSortedMap(const TSortedMap& other) { *this = other; }
  TSortedMap& operator=(const TSortedMap& other);
  TSortedMap(TSortedMap&&) noexcept = default;
  TSortedMap& operator=(TSortedMap&&) noexcept = default;
  ~TSortedMap() = default;

  // Binary search: true and the key's position, or false and its insertion position.
  bool Find(int32_t key, int32_t& position) const noexcept;
  const Value& Get(int32_t key) const noexcept;
  void Put(int32_t key, const Value& value);
  void Delete(int32_t key);
  void Clear() noexcept;
  // Makes room for at least capacity items at once, so a large map filled in
  // order does not regrow every kGrowth items.
  void Reserve(int32_t capacity);
  int32_t IndexOfIndex(int32_t key) const noexcept;
  // Key at a position from 0 to Count - 1; throws "Index out of bounds" otherwise.
  int32_t GetIndex(int32_t position) const;
  // Value at a position from 0 to Count - 1; throws "Index out of bounds" otherwise.
  const Value& GetValueAt(int32_t position) const;

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return FCapacity; }
  const Value& GetDefaultValue() const noexcept { return FDefault; }
  void SetDefaultValue(const Value& v) { FDefault = v; }

 private:
  static constexpr int32_t kGrowth = 128;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  Value FDefault{};
  std::unique_ptr<Item[]> FList;
};

}  // namespace detail

// Integer values; the default value is 0 until set.
class FOLIUM_API THashInt : public detail::TSortedMap<THashIntItem, int32_t> {};

// Byte-string values; the default value is empty until set.
class FOLIUM_API THashStr : public detail::TSortedMap<THashStrItem, std::string> {};

}  // namespace folium

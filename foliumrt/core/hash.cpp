/*
 * Maps integer keys to values in one array kept in ascending key order without duplicates.
 * Lookups, insertions and deletions go through the same binary search, which also tells where a
 * missing key belongs. Reading a missing key gives the map's default value.
 */
#include <folium/core/hash.h>

#include <algorithm>
#include <utility>

#include <folium/core/exception.h>

namespace folium::detail {

// The new array is filled before any member changes, so a failed allocation or item copy leaves
// this map as it was.
template <class Item, class Value>
TSortedMap<Item, Value>& TSortedMap<Item, Value>::operator=(const TSortedMap& other) {
  if (this == &other) return *this;
  std::unique_ptr<Item[]> list;
  if (other.FCapacity > 0) {
    list = std::make_unique<Item[]>(static_cast<size_t>(other.FCapacity));
    std::copy(other.FList.get(), other.FList.get() + other.FCount, list.get());
  }
  FList = std::move(list);
  FCount = other.FCount;
  FCapacity = other.FCapacity;
  FDefault = other.FDefault;
  return *this;
}

template <class Item, class Value>
bool TSortedMap<Item, Value>::Find(int32_t key, int32_t& position) const noexcept {
  int32_t lo = 0;
  int32_t hi = FCount - 1;
  while (lo <= hi) {
    // The sum is taken unsigned because two large positions could overflow int32_t.
    const int32_t mid = static_cast<int32_t>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) >> 1);
    const int32_t k = FList[mid].Index;
    if (k == key) {
      position = mid;
      return true;
    }
    if (k < key)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // With keys 10, 20, 40, a search for 30 ends with lo = 2, the slot where it must be inserted. An
  // empty map gives 0.
  position = lo;
  return false;
}

// The reference points into the map itself, so a later change to the map can alter or invalidate
// it.
template <class Item, class Value>
const Value& TSortedMap<Item, Value>::Get(int32_t key) const noexcept {
  int32_t pos;
  return Find(key, pos) ? FList[pos].Value : FDefault;
}

template <class Item, class Value>
void TSortedMap<Item, Value>::Put(int32_t key, const Value& value) {
  int32_t pos;
  if (!Find(key, pos)) {
    // value may be an item of this very map (m.Put(a, m.Get(b))), which the
    // growth and the shift below move: take it before anything moves.
    Value copy(value);
    if (FCount >= FCapacity) {
      const int32_t capacity = FCapacity + kGrowth;
      auto list = std::make_unique<Item[]>(static_cast<size_t>(capacity));
      std::move(FList.get(), FList.get() + FCount, list.get());
      FList = std::move(list);
      FCapacity = capacity;
    }
    // Moves from the back, since the ranges overlap: inserting at 1 of 3 moves item 2 to 3, then 1
    // to 2.
    std::move_backward(FList.get() + pos, FList.get() + FCount, FList.get() + FCount + 1);
    ++FCount;
    FList[pos].Index = key;
    FList[pos].Value = std::move(copy);
    return;
  }
  FList[pos].Value = value;
}

template <class Item, class Value>
void TSortedMap<Item, Value>::Delete(int32_t key) {
  int32_t pos;
  if (!Find(key, pos)) return;
  // Closes the gap from the front, which keeps the keys sorted.
  std::move(FList.get() + pos + 1, FList.get() + FCount, FList.get() + pos);
  --FCount;
  FList[FCount].Value = Value{};  // the vacated slot holds no live value
}

template <class Item, class Value>
void TSortedMap<Item, Value>::Reserve(int32_t capacity) {
  if (capacity <= FCapacity) return;
  auto list = std::make_unique<Item[]>(static_cast<size_t>(capacity));
  std::move(FList.get(), FList.get() + FCount, list.get());
  FList = std::move(list);
  FCapacity = capacity;
}

// Resets the values but keeps the array and its capacity for reuse.
template <class Item, class Value>
void TSortedMap<Item, Value>::Clear() noexcept {
  for (int32_t i = 0; i < FCount; ++i) FList[i].Value = Value{};
  FCount = 0;
}

template <class Item, class Value>
int32_t TSortedMap<Item, Value>::IndexOfIndex(int32_t key) const noexcept {
  int32_t pos;
  return Find(key, pos) ? pos : -1;
}

// Positions follow key order and shift when a smaller key is added or deleted.
template <class Item, class Value>
int32_t TSortedMap<Item, Value>::GetIndex(int32_t position) const {
  if (position < 0 || position >= FCount) throw EFolium(TErrorCode::kInvalidArgument, "Index out of bounds");
  return FList[position].Index;
}

template <class Item, class Value>
const Value& TSortedMap<Item, Value>::GetValueAt(int32_t position) const {
  if (position < 0 || position >= FCount) throw EFolium(TErrorCode::kInvalidArgument, "Index out of bounds");
  return FList[position].Value;
}

// The member bodies are in this source file, so another item type needs its own instantiation here
// to link.
template class TSortedMap<THashIntItem, int32_t>;
template class TSortedMap<THashStrItem, std::string>;

}  // namespace folium::detail

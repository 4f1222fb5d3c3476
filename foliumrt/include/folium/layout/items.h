#pragma once
// The owning list of atoms that every container uses. Entries move between
// lists by extraction, never by copying. An entry can also be borrowed (not
// owned): the header and footer rows of a split table are listed in every
// piece, which own them together outside the list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <folium/core/exception.h>
#include <folium/export.h>
#include <folium/layout/atom.h>

namespace folium {

// Whether a list entry owns its atom.
struct FOLIUM_API TAtomDeleter {
  bool Owns = true;
  void operator()(TRenderAtom* atom) const noexcept {
    if (Owns) delete atom;
  }
};

// A list entry: an atom, owned or borrowed, in one pointer. The entry owns
// its atom unless made with TAtomDeleter{false}; a borrowed atom is marked in
// the pointer's lowest bit, which an atom's alignment leaves free.
class FOLIUM_API TAtomPtr {
 public:
  TAtomPtr() noexcept = default;
  explicit TAtomPtr(TRenderAtom* atom, TAtomDeleter deleter = {}) noexcept
      : FBits(reinterpret_cast<uintptr_t>(atom) | (deleter.Owns || atom == nullptr ? 0 : kBorrowed)) {}
  // An entry that owns atom.
  explicit TAtomPtr(std::unique_ptr<TRenderAtom> atom) noexcept : FBits(reinterpret_cast<uintptr_t>(atom.release())) {}
  TAtomPtr(TAtomPtr&& other) noexcept : FBits(other.FBits) { other.FBits = 0; }
  TAtomPtr& operator=(TAtomPtr&& other) noexcept {
    if (this != &other) {
      reset();
      FBits = other.FBits;
      other.FBits = 0;
    }
    return *this;
  }
  TAtomPtr(const TAtomPtr&) = delete;
  TAtomPtr& operator=(const TAtomPtr&) = delete;
  ~TAtomPtr() { reset(); }

  TRenderAtom* get() const noexcept { return reinterpret_cast<TRenderAtom*>(FBits & ~kBorrowed); }
  TRenderAtom* operator->() const noexcept { return get(); }
  TRenderAtom& operator*() const noexcept { return *get(); }
  explicit operator bool() const noexcept { return FBits != 0; }
  TAtomDeleter get_deleter() const noexcept { return TAtomDeleter{(FBits & kBorrowed) == 0}; }
  // Gives the atom up without destroying it.
  TRenderAtom* release() noexcept {
    TRenderAtom* atom = get();
    FBits = 0;
    return atom;
  }
  void reset() noexcept {
    if ((FBits & kBorrowed) == 0) delete get();
    FBits = 0;
  }

 private:
  static constexpr uintptr_t kBorrowed = 1;
  uintptr_t FBits = 0;
};

class FOLIUM_API TRenderItems {
 public:
  TRenderItems() = default;
  TRenderItems(TRenderItems&&) noexcept = default;
  TRenderItems& operator=(TRenderItems&&) noexcept = default;
  ~TRenderItems();

  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size() - FFirst); }
  bool Empty() const noexcept { return FItems.size() == FFirst; }

  // The atom at Index; "List index out of bounds (%d)" outside the list.
  TRenderAtom* GetItems(int32_t Index) const;
  // Unchecked access for the walks that measure and draw.
  TRenderAtom* operator[](int32_t Index) const noexcept { return FItems[FFirst + static_cast<size_t>(Index)].get(); }
  TRenderAtom* First() const noexcept { return Empty() ? nullptr : FItems[FFirst].get(); }
  TRenderAtom* Last() const noexcept { return Empty() ? nullptr : FItems.back().get(); }
  // Whether the list owns the entry at Index.
  bool Owns(int32_t Index) const;

  // Makes room for Extra more entries: exactly as many when the list is
  // empty, so a list filled in one go takes no more than it holds, and
  // growing by half at least otherwise, so that many small additions stay
  // cheap.
  void Reserve(int32_t Extra);
  // Appends an atom; the list owns it.
  void Add(std::unique_ptr<TRenderAtom> Item);
  // Appends an entry as it is, owned or borrowed.
  void Add(TAtomPtr Item);
  // Inserts an entry before the first one.
  void AddFirst(TAtomPtr Item);
  // Inserts an entry before the one at Index (at the end for Count()).
  void Insert(int32_t Index, TAtomPtr Item);
  // Lists an atom that another list owns.
  void AddBorrowed(TRenderAtom* Item);
  // Replaces the entry at Index and hands back the previous occupant undestroyed.
  TAtomPtr SetItems(int32_t Index, TAtomPtr Item);
  // Removes the entry at Index without destroying it.
  TAtomPtr Extract(int32_t Index);
  TAtomPtr ExtractLast();
  // Removes the entries from Index to the end, in order, without destroying
  // them. Costs the number of entries that stay, not the number that move, so a
  // long list cut page by page is moved once in all.
  TRenderItems ExtractFrom(int32_t Index);
  // Destroys every owned entry.
  void Clear() noexcept;

 private:
  void CheckIndex(int32_t Index) const;

  std::vector<TAtomPtr> FItems;
  size_t FFirst = 0;  // entries before this were taken out from the front
};

class TRenderCell;
class TRenderRow;
class TRenderTable;
class TRenderSequence;
class TRenderWord;

// The kind that marks the library's atom classes (see TRenderAtom::Kind);
// kOther for every other class, which is checked with a type-checked cast.
template <class T>
inline constexpr TRenderAtom::TKind kKindOf = TRenderAtom::kOther;
template <>
inline constexpr TRenderAtom::TKind kKindOf<TRenderCell> = TRenderAtom::kCell;
template <>
inline constexpr TRenderAtom::TKind kKindOf<TRenderRow> = TRenderAtom::kRow;
template <>
inline constexpr TRenderAtom::TKind kKindOf<TRenderTable> = TRenderAtom::kTable;
template <>
inline constexpr TRenderAtom::TKind kKindOf<TRenderSequence> = TRenderAtom::kSequence;
template <>
inline constexpr TRenderAtom::TKind kKindOf<TRenderWord> = TRenderAtom::kWord;

// atom as a T when it is one, else nullptr. For the library's classes the
// kind decides, without a type-checked cast (T must be complete there).
template <class T>
T* AtomIf(TRenderAtom* atom) noexcept {
  if constexpr (kKindOf<T> != TRenderAtom::kOther) {
    return atom != nullptr && atom->Kind() == kKindOf<T> ? static_cast<T*>(atom) : nullptr;
  } else {
    return dynamic_cast<T*>(atom);
  }
}

// atom as a T; "Invalid class typecast" when it is null or another class.
template <class T>
T* AtomAs(TRenderAtom* atom) {
  T* result = AtomIf<T>(atom);
  if (result == nullptr) throw EInvalidCast();
  return result;
}

// An owned atom as a T, owned still (a part Split returned, say); nullptr
// stays nullptr. "Invalid class typecast" when it is another class, which
// frees the atom.
template <class T>
std::unique_ptr<T> OwnedAs(std::unique_ptr<TRenderAtom> atom) {
  if (!atom) return nullptr;
  AtomAs<T>(atom.get());
  return std::unique_ptr<T>(static_cast<T*>(atom.release()));
}

// The atom at Index of list as a T; "Invalid class typecast" when it is another class.
template <class T>
T* ItemAs(const TRenderItems& list, int32_t Index) {
  return AtomAs<T>(list.GetItems(Index));
}

}  // namespace folium

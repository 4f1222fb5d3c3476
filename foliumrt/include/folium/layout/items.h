#pragma once
// The owning list of atoms that every container uses. Entries move between
// lists by extraction, never by copying. An entry can also be borrowed (not
// owned): the header and footer rows of a split table stay listed in every piece
// while only the newest piece owns them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <folium/core/exception.h>
#include <folium/layout/atom.h>

namespace folium {

// Deletes the atom only when the entry owns it.
struct TAtomDeleter {
  bool Owns = true;
  void operator()(TRenderAtom* atom) const noexcept {
    if (Owns) std::default_delete<TRenderAtom>()(atom);
  }
};
using TAtomPtr = std::unique_ptr<TRenderAtom, TAtomDeleter>;

class TRenderItems {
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

  // Appends an atom; the list owns it.
  void Add(std::unique_ptr<TRenderAtom> Item);
  // Appends an entry as it is, owned or borrowed.
  void Add(TAtomPtr Item);
  // Inserts an entry before the first one.
  void AddFirst(TAtomPtr Item);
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

// The atom at Index of list as a T; "Invalid class typecast" when it is another class.
template <class T>
T* ItemAs(const TRenderItems& list, int32_t Index) {
  T* result = dynamic_cast<T*>(list.GetItems(Index));
  if (result == nullptr) throw EInvalidCast();
  return result;
}

// atom as a T; "Invalid class typecast" when it is null or another class.
template <class T>
T* AtomAs(TRenderAtom* atom) {
  T* result = dynamic_cast<T*>(atom);
  if (result == nullptr) throw EInvalidCast();
  return result;
}

}  // namespace folium

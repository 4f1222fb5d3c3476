#include <folium/layout/items.h>

#include <algorithm>
#include <string>

namespace folium {

TRenderItems::~TRenderItems() = default;

void TRenderItems::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw EFolium(TErrorCode::kInvalidArgument, "List index out of bounds (" + std::to_string(Index) + ")");
}

TRenderAtom* TRenderItems::GetItems(int32_t Index) const {
  CheckIndex(Index);
  return (*this)[Index];
}

bool TRenderItems::Owns(int32_t Index) const {
  CheckIndex(Index);
  return FItems[FFirst + static_cast<size_t>(Index)].get_deleter().Owns;
}

void TRenderItems::Reserve(int32_t Extra) {
  if (Extra <= 0) return;
  const size_t needed = FItems.size() + static_cast<size_t>(Extra);
  if (FItems.capacity() >= needed) return;
  FItems.reserve(FItems.empty() ? needed : std::max(needed, FItems.size() + FItems.size() / 2));
}

void TRenderItems::Add(std::unique_ptr<TRenderAtom> Item) { FItems.emplace_back(Item.release()); }

void TRenderItems::Add(TAtomPtr Item) { FItems.push_back(std::move(Item)); }

void TRenderItems::AddFirst(TAtomPtr Item) {
  if (FFirst > 0) {
    --FFirst;
    FItems[FFirst] = std::move(Item);
  } else {
    // Done by hand rather than with insert, whose inlined copy of the move
    // makes GCC warn of a null dereference that cannot happen.
    FItems.emplace_back();
    for (size_t k = FItems.size() - 1; k > 0; --k) FItems[k] = std::move(FItems[k - 1]);
    FItems[0] = std::move(Item);
  }
}

void TRenderItems::AddBorrowed(TRenderAtom* Item) { FItems.emplace_back(Item, TAtomDeleter{false}); }

void TRenderItems::Insert(int32_t Index, TAtomPtr Item) {
  if (Index == 0) return AddFirst(std::move(Item));
  if (Index != Count()) CheckIndex(Index);
  // By hand, as AddFirst does: insert's inlined move makes GCC warn.
  const size_t at = FFirst + static_cast<size_t>(Index);
  FItems.emplace_back();
  for (size_t k = FItems.size() - 1; k > at; --k) FItems[k] = std::move(FItems[k - 1]);
  FItems[at] = std::move(Item);
}

TAtomPtr TRenderItems::SetItems(int32_t Index, TAtomPtr Item) {
  CheckIndex(Index);
  TAtomPtr previous = std::move(FItems[FFirst + static_cast<size_t>(Index)]);
  FItems[FFirst + static_cast<size_t>(Index)] = std::move(Item);
  return previous;
}

TAtomPtr TRenderItems::Extract(int32_t Index) {
  CheckIndex(Index);
  const auto pos = FItems.begin() + static_cast<std::ptrdiff_t>(FFirst + static_cast<size_t>(Index));
  TAtomPtr result = std::move(*pos);
  if (Index == 0) {
    ++FFirst;  // the slot stays free for AddFirst or the next compaction
    if (FFirst == FItems.size()) {
      FItems.clear();
      FFirst = 0;
    }
  } else {
    FItems.erase(pos);
  }
  return result;
}

TAtomPtr TRenderItems::ExtractLast() {
  CheckIndex(Count() - 1);
  TAtomPtr result = std::move(FItems.back());
  FItems.pop_back();
  if (FFirst == FItems.size()) {
    FItems.clear();
    FFirst = 0;
  }
  return result;
}

TRenderItems TRenderItems::ExtractFrom(int32_t Index) {
  if (Index < 0 || Index > Count())
    throw EFolium(TErrorCode::kInvalidArgument, "List index out of bounds (" + std::to_string(Index) + ")");
  TRenderItems tail;
  const size_t cut = FFirst + static_cast<size_t>(Index);
  if (Index == Count()) return tail;
  // The tail keeps the storage, whose front slots go free; the entries that stay
  // move to fresh storage. The free slots are reclaimed once they outnumber the
  // entries still listed, so the storage stays proportional to the list.
  std::vector<TAtomPtr> head;
  head.reserve(static_cast<size_t>(Index));
  for (size_t k = FFirst; k < cut; ++k) head.push_back(std::move(FItems[k]));
  tail.FItems = std::move(FItems);
  tail.FFirst = cut;
  if (tail.FFirst > tail.FItems.size() - tail.FFirst) {
    tail.FItems.erase(tail.FItems.begin(), tail.FItems.begin() + static_cast<std::ptrdiff_t>(tail.FFirst));
    tail.FFirst = 0;
  }
  FItems = std::move(head);
  FFirst = 0;
  return tail;
}

void TRenderItems::Clear() noexcept {
  FItems.clear();
  FFirst = 0;
}

}  // namespace folium

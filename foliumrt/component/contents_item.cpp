/*
 * Keeps the bookmarks as a tree in which each item owns its children and refers back to its parent
 * by a plain pointer. Pointers returned by Add stay good while more items are added, until Clear
 * or the parent's end.
 */
#include <folium/component/contents_item.h>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

namespace folium {

TFoliumContentsItem::TFoliumContentsItem(std::string ATitle, std::string ALink, TFoliumContentsItem* AParent)
    : Title(std::move(ATitle)), Link(std::move(ALink)), FParent(AParent) {}

TFoliumContentsItem::~TFoliumContentsItem() = default;

TFoliumContentsItem* TFoliumContentsItem::Add(std::string ATitle, std::string ALink) {
  FItems.push_back(std::make_unique<TFoliumContentsItem>(std::move(ATitle), std::move(ALink), this));
  return FItems.back().get();
}

TFoliumContentsItem* TFoliumContentsItem::Add(std::u16string ATitle, std::string ALink) {
  TFoliumContentsItem* item = Add(WideToAnsi(ATitle), std::move(ALink));
  // Moved only after the conversion above has read it. AddOutline prefers this title unless it is
  // empty.
  item->WideTitle = std::move(ATitle);
  return item;
}

void TFoliumContentsItem::Clear() noexcept { FItems.clear(); }

TFoliumContentsItem* TFoliumContentsItem::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCounter())
    throw EFolium(TErrorCode::kInvalidArgument, "List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)].get();
}

}  // namespace folium

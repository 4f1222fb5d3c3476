#pragma once
// The bookmark tree: each entry has a title and the link name it jumps to, and
// owns its children in insertion order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <folium/export.h>

namespace folium {

class FOLIUM_API TFoliumContentsItem {
 public:
  TFoliumContentsItem() = default;
  TFoliumContentsItem(std::string ATitle, std::string ALink, TFoliumContentsItem* AParent);
  TFoliumContentsItem(const TFoliumContentsItem&) = delete;
  TFoliumContentsItem& operator=(const TFoliumContentsItem&) = delete;
  ~TFoliumContentsItem();

  // Appends a child entry and returns it.
  TFoliumContentsItem* Add(std::string ATitle, std::string ALink);
  // Appends a child whose title may hold any character: WideTitle keeps it,
  // Title its 8-bit form.
  TFoliumContentsItem* Add(std::u16string ATitle, std::string ALink);
  // Frees every child, recursively.
  void Clear() noexcept;

  // Child Index (0-based); "List index out of bounds (%d)" outside the children.
  TFoliumContentsItem* GetItem(int32_t Index) const;
  int32_t GetCounter() const noexcept { return static_cast<int32_t>(FItems.size()); }
  TFoliumContentsItem* GetParent() const noexcept { return FParent; }
  void SetParent(TFoliumContentsItem* Value) noexcept { FParent = Value; }

  std::string Title;  // bookmark text in the 8-bit code page
  // The bookmark text in full; when not empty it is shown in place of Title.
  std::u16string WideTitle;
  std::string Link;   // link name the bookmark jumps to

 private:
  TFoliumContentsItem* FParent = nullptr;
  std::vector<std::unique_ptr<TFoliumContentsItem>> FItems;
};

}  // namespace folium

#pragma once
// The document applications fill: one page-wide table whose first row is the
// page header, whose last row is the page footer and whose rows in between are
// the body sections, each starting on a new page. Header and footer repeat on
// every page; the table's padding holds the page margins.

#include <cstdint>
#include <memory>

#include <folium/export.h>

namespace folium {

class TFoliumPageInfo;
class TRenderCell;
class TRenderTable;

// The widest page margin SetMargins accepts, in points: the largest page side.
inline constexpr int32_t kMaxMarginPoints = 14400;

class FOLIUM_API TFoliumDocument {
 public:
  TFoliumDocument();
  TFoliumDocument(const TFoliumDocument&) = delete;
  TFoliumDocument& operator=(const TFoliumDocument&) = delete;
  ~TFoliumDocument();

  // Discards any content and builds an empty table for the page: header,
  // section 0, footer.
  void Start(const TFoliumPageInfo& page);
  // Frees the table and everything in it; the document is unstarted again.
  void Clear() noexcept;
  // Hands the table over (to the generation, which consumes it); the document
  // is unstarted afterwards.
  std::unique_ptr<TRenderTable> TakeTable() noexcept;

  // The following need a started document.
  TRenderCell* GetHeader();
  TRenderCell* GetFooter();
  // Body section Index, adding empty sections up to it; -1 is the header.
  // A lower index fails with "Cell indexes (0,%d) out of bounds" and the reason.
  TRenderCell* GetSection(int32_t Index);
  // The page margins in points, as they are; a negative margin, or one wider
  // than the largest page (14,400 points), is refused with EFolium.
  void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);

  TRenderTable* MainTable() const noexcept { return FTable.get(); }
  // Page width in millimetres the table was built for.
  int32_t GetWidth() const noexcept { return FWidth; }

 private:
  std::unique_ptr<TRenderTable> FTable;
  int32_t FWidth = 0;
};

}  // namespace folium

#pragma once
// The document applications fill: one page-wide table whose first row is the
// page header, whose last row is the page footer and whose rows in between are
// the body sections, each starting on a new page. Header and footer repeat on
// every page; the table's padding holds the page margins.

#include <cstdint>
#include <map>
#include <memory>

#include <folium/core/types.h>

#include <folium/export.h>

namespace folium {

class TFoliumPageInfo;
class TRenderCell;
class TRenderRow;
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

  // Page set-up of one body section: its pages take the size, orientation
  // and margins of page instead of the document's. Such a section is laid out
  // for its own width, so its content (GetSection), its header and footer
  // (GetSectionHeader, GetSectionFooter, empty until filled: the document's
  // are laid out for the document's width) and its first-page bands are cells
  // of their own. Give it before filling the section: a section holding
  // content, or one whose first-page bands are made for another width, is
  // refused with EFolium.
  void SetSectionPage(int32_t Index, const TFoliumPageInfo& page);
  // The page set-up of section Index, or nullptr when it takes the document's.
  const TFoliumPageInfo* GetSectionPage(int32_t Index) const noexcept;
  // The header and footer of section Index's pages: its own when it has a
  // page set-up of its own, otherwise the document's.
  TRenderCell* GetSectionHeader(int32_t Index);
  TRenderCell* GetSectionFooter(int32_t Index);
  // The header and footer of the document's first page in place of the usual
  // ones; made (empty) by the first call, so an empty one leaves the first
  // page without a header or footer.
  TRenderCell* GetFirstHeader();
  TRenderCell* GetFirstFooter();
  // The same for the first page of body section Index (of the document's
  // first page too, when Index is 0, over GetFirstHeader and GetFirstFooter).
  TRenderCell* GetSectionFirstHeader(int32_t Index);
  TRenderCell* GetSectionFirstFooter(int32_t Index);

  // What a section's pages are made of.
  struct TSectionBands {
    const TFoliumPageInfo* Page = nullptr;  // nullptr: the document's
    TRenderRow* Body = nullptr;
    TRenderRow* Header = nullptr;
    TRenderRow* Footer = nullptr;
    TRenderRow* FirstHeader = nullptr;  // on the section's first page
    TRenderRow* FirstFooter = nullptr;
  };
  // Whether pages are put together section by section (a section has a page
  // set-up of its own, or a first page has bands of its own) rather than cut
  // from the main table alone.
  bool Composed() const noexcept { return !FFrames.empty(); }
  int32_t GetSectionCount() const;
  TSectionBands GetBands(int32_t Index);
  // Sets the padding of the headers and footers for edge margins, which
  // depends on whether they have content: call once the document is filled.
  void FinishBands();

  TRenderTable* MainTable() const noexcept { return FTable.get(); }
  // Page width in millimetres the table was built for.
  int32_t GetWidth() const noexcept { return FWidth; }

 private:
  // The bands of a section with a page set-up or first-page bands of its own
  // (-1: the document's first page): a one-column table whose rows are the
  // header, the body, the footer, the first-page header and footer.
  struct TFrame;
  TFrame& Frame(int32_t Index, const TFoliumPageInfo* page);
  TRenderCell* FirstBand(int32_t Index, bool header);

  std::unique_ptr<TRenderTable> FTable;
  std::map<int32_t, std::unique_ptr<TFrame>> FFrames;
  int32_t FWidth = 0;
  // Edge margins (see TFoliumPageInfo): the margins and the band spacing in points.
  bool FEdge = false;
  TRect FMargins{0, 0, 0, 0};
  int32_t FSpacing = 0;
};

}  // namespace folium

/*
 * Builds a document as a one-column table: the first row is the page header, the last the footer,
 * and the rows between are the body sections. Start makes that table, and the calls that need it
 * throw until then. A section with a page set-up or first-page bands of its own also gets an entry
 * in FFrames with a small table, and the getters and GetBands choose between that table and the
 * main one. FinishBands belongs after the content is filled in and before pages are cut, because
 * the paddings it sets depend on which bands hold something.
 */
#include <folium/component/document.h>

#include <string>

#include <folium/component/page_info.h>
#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/table.h>

namespace folium {

namespace {
TRenderTable& Started(const std::unique_ptr<TRenderTable>& table) {
  if (!table) throw EFolium(TErrorCode::kMisuse, "The document is not started");
  return *table;
}

// The page's margins in points.
TRect MarginsOf(const TFoliumPageInfo& page) {
  return TRect{MillimetresToPoints(page.GetMarginLeft()), MillimetresToPoints(page.GetMarginTop()),
               MillimetresToPoints(page.GetMarginRight()), MillimetresToPoints(page.GetMarginBottom())};
}

// The table's own padding, which every band takes: all four margins, or with
// edge margins only the side ones (the headers and footers get the rest in
// TFoliumDocument::FinishBands).
TRect TablePadding(bool edge, const TRect& margins) {
  return edge ? TRect{margins.Left, 0, margins.Right, 0} : margins;
}

// A metafile counts as content even in a cell without atoms.
bool HoldsContent(const TRenderCell& cell) { return !cell.Atoms().Empty() || cell.FMetaFile != nullptr; }

// With edge margins: a header stands on the top margin and keeps spacing from
// the body when it has content; a footer ends on the bottom margin likewise.
void EdgeBand(TRenderRow* row, bool header, const TRect& margins, int32_t spacing) {
  TRenderCell* cell = row->GetCell(0);
  // With a top margin of 40 and a spacing of 10, a filled header gets 40 above and 10 below, an
  // empty one 40 and 0.
  const int32_t gap = HoldsContent(*cell) ? spacing : 0;
  cell->Padding = header ? TRect{-1, margins.Top, -1, gap} : TRect{-1, gap, -1, margins.Bottom};
}

// Rows of a frame's table, not of the main one, whose footer moves down as sections are added.
// kFirstFooterRow must stay the highest, since Frame adds rows up to it.
constexpr int32_t kHeaderRow = 0, kBodyRow = 1, kFooterRow = 2, kFirstHeaderRow = 3, kFirstFooterRow = 4;
}  // namespace

// What one section has of its own. The table gets all five rows at once, but GetBands hands out
// rows 0 to 2 only when Page is set, and rows 3 and 4 only when their flags are.
struct TFoliumDocument::TFrame {
  std::unique_ptr<TFoliumPageInfo> Page;  // nullptr: the document's
  std::unique_ptr<TRenderTable> Table;
  bool FirstHeader = false;
  bool FirstFooter = false;
};

TFoliumDocument::TFoliumDocument() = default;

// Defined here because destroying the frames needs the complete TFrame.
TFoliumDocument::~TFoliumDocument() = default;

void TFoliumDocument::Start(const TFoliumPageInfo& page) {
  // Starting again drops the former table and frames, and with them the cells handed out earlier.
  Clear();
  FWidth = page.GetWidth();
  FTable = std::make_unique<TRenderTable>(std::vector<int32_t>{MillimetresToPoints(page.GetWidth())});
  FEdge = page.GetEdgeMargins();
  FMargins = MarginsOf(page);
  FSpacing = MillimetresToPoints(page.GetBandSpacing());
  FTable->Padding = TablePadding(FEdge, FMargins);
  FTable->Border = -1;
  // Header, section 0 and footer, so a new document counts 3 - 2 = 1 section.
  for (int k = 0; k < 3; ++k) FTable->AddRow();
  FTable->HasHeader = true;
  FTable->HasFooter = true;
}

void TFoliumDocument::Clear() noexcept {
  FFrames.clear();
  FTable.reset();
}

// Leaves the document unstarted. The frames are dropped too, so Generate takes the table only when
// it does not compose the pages from the document's sections.
std::unique_ptr<TRenderTable> TFoliumDocument::TakeTable() noexcept {
  FFrames.clear();
  return std::move(FTable);
}

TRenderCell* TFoliumDocument::GetHeader() { return Started(FTable).GetCells(0, 0); }

TRenderCell* TFoliumDocument::GetFooter() { return Started(FTable).LastRow()->GetCell(0); }

// Section n is row n + 1 of the main table: -1 reaches the header in row 0, and 2 reaches row 3.
TRenderCell* TFoliumDocument::GetSection(int32_t Index) {
  TRenderTable& table = Started(FTable);
  if (Index < -1)
    throw EFolium(TErrorCode::kInvalidArgument, "Cell indexes (0," + std::to_string(Index + 1) +
                                                    ") out of bounds: there is no section " + std::to_string(Index) +
                                                    " (sections count from 0, and -1 is the page header)");
  table.ForceRows(Index);
  // A frame made only for first-page bands has no page, and its section's body stays in the main
  // table.
  if (const auto frame = FFrames.find(Index); frame != FFrames.end() && frame->second->Page)
    return frame->second->Table->GetCells(0, kBodyRow);
  return table.GetCells(0, Index + 1);
}

// Finds or makes a section's frame. The page matters only when the frame is made; an existing one
// comes back unchanged. The document must be started, which the callers ensure by calling
// GetSection first.
TFoliumDocument::TFrame& TFoliumDocument::Frame(int32_t Index, const TFoliumPageInfo* page) {
  std::unique_ptr<TFrame>& frame = FFrames[Index];
  if (frame) return *frame;
  frame = std::make_unique<TFrame>();
  const int32_t width = page != nullptr ? MillimetresToPoints(page->GetWidth()) : FTable->GetColWidths()[0];
  frame->Table = std::make_unique<TRenderTable>(std::vector<int32_t>{width});
  frame->Table->Border = -1;
  frame->Table->Padding = page != nullptr ? TablePadding(page->GetEdgeMargins(), MarginsOf(*page)) : FTable->Padding;
  // Taken once, so the main table needs its measurer before a frame is made; GetDocument sets it
  // right after Start.
  frame->Table->SetMeasurer(FTable->GetMeasurer());
  for (int32_t k = 0; k <= kFirstFooterRow; ++k) frame->Table->AddRow();
  if (page != nullptr) {
    frame->Page = std::make_unique<TFoliumPageInfo>();
    page->AssignTo(*frame->Page);
  }
  return *frame;
}

void TFoliumDocument::SetSectionPage(int32_t Index, const TFoliumPageInfo& page) {
  TRenderCell* body = GetSection(Index);
  if (Index < 0)
    throw EFolium(TErrorCode::kInvalidArgument, "Only a body section can have a page set-up of its own, not section " +
                                                    std::to_string(Index));
  const auto refuse = [Index](const std::string& why) {
    return EFolium(TErrorCode::kMisuse, "Section " + std::to_string(Index) +
                                            " cannot take a page set-up of its own: " + why +
                                            "; give the page set-up before filling the section");
  };
  if (HoldsContent(*body)) throw refuse("it holds content laid out for its former page");
  const int32_t width = MillimetresToPoints(page.GetWidth());
  const auto found = FFrames.find(Index);
  // The frame's column width is fixed when it is made. If a first-page header was made at 595
  // points, a page 842 points wide is refused, while another of 595 is accepted.
  if (found != FFrames.end() && found->second->Table->GetColWidths()[0] != width)
    throw refuse("its first-page header or footer is made for another page width");
  TFrame& frame = Frame(Index, &page);
  // The frame may have been made earlier by FirstBand, without a page.
  if (!frame.Page) frame.Page = std::make_unique<TFoliumPageInfo>();
  page.AssignTo(*frame.Page);
  // Frame leaves an existing table's padding alone, so it is brought up to date here.
  frame.Table->Padding = TablePadding(page.GetEdgeMargins(), MarginsOf(page));
}

const TFoliumPageInfo* TFoliumDocument::GetSectionPage(int32_t Index) const noexcept {
  const auto found = FFrames.find(Index);
  return found == FFrames.end() ? nullptr : found->second->Page.get();
}

// A section without its own page gets the document's shared header, so what is put there also
// appears in other sections.
TRenderCell* TFoliumDocument::GetSectionHeader(int32_t Index) {
  GetSection(Index);
  if (const auto frame = FFrames.find(Index); frame != FFrames.end() && frame->second->Page)
    return frame->second->Table->GetCells(0, kHeaderRow);
  return GetHeader();
}

TRenderCell* TFoliumDocument::GetSectionFooter(int32_t Index) {
  GetSection(Index);
  if (const auto frame = FFrames.find(Index); frame != FFrames.end() && frame->second->Page)
    return frame->second->Table->GetCells(0, kFooterRow);
  return GetFooter();
}

// Asking for the band is enough to switch it on: even if left empty, it replaces the ordinary band
// on the section's first page.
TRenderCell* TFoliumDocument::FirstBand(int32_t Index, bool header) {
  GetSection(Index);
  if (Index < 0)
    throw EFolium(TErrorCode::kInvalidArgument, "Only a body section has a first page, not section " +
                                                    std::to_string(Index));
  TFrame& frame = Frame(Index, nullptr);
  (header ? frame.FirstHeader : frame.FirstFooter) = true;
  return frame.Table->GetCells(0, header ? kFirstHeaderRow : kFirstFooterRow);
}

TRenderCell* TFoliumDocument::GetFirstHeader() { return FirstBand(0, true); }
TRenderCell* TFoliumDocument::GetFirstFooter() { return FirstBand(0, false); }
TRenderCell* TFoliumDocument::GetSectionFirstHeader(int32_t Index) { return FirstBand(Index, true); }
TRenderCell* TFoliumDocument::GetSectionFirstFooter(int32_t Index) { return FirstBand(Index, false); }

int32_t TFoliumDocument::GetSectionCount() const { return Started(FTable).GetRowCount() - 2; }

// Starts from the main table's rows and swaps in the frame's where the section has its own. The
// rows remain owned by their tables, so the result must not outlive them.
TFoliumDocument::TSectionBands TFoliumDocument::GetBands(int32_t Index) {
  TRenderTable& table = Started(FTable);
  TSectionBands bands;
  bands.Header = table.GetRow(0);
  bands.Body = table.GetRow(Index + 1);
  bands.Footer = table.GetRow(table.GetRowCount() - 1);
  if (const auto found = FFrames.find(Index); found != FFrames.end()) {
    TFrame& frame = *found->second;
    if (frame.Page) {
      bands.Page = frame.Page.get();
      bands.Header = frame.Table->GetRow(kHeaderRow);
      bands.Body = frame.Table->GetRow(kBodyRow);
      bands.Footer = frame.Table->GetRow(kFooterRow);
    }
    if (frame.FirstHeader) bands.FirstHeader = frame.Table->GetRow(kFirstHeaderRow);
    if (frame.FirstFooter) bands.FirstFooter = frame.Table->GetRow(kFirstFooterRow);
  }
  return bands;
}

// Sets paddings rather than adding to them, so a repeated call with the same content changes
// nothing.
void TFoliumDocument::FinishBands() {
  TRenderTable& table = Started(FTable);
  if (FEdge) {
    EdgeBand(table.GetRow(0), true, FMargins, FSpacing);
    EdgeBand(table.GetRow(table.GetRowCount() - 1), false, FMargins, FSpacing);
  }
  for (const auto& [index, frame] : FFrames) {
    const bool edge = frame->Page ? frame->Page->GetEdgeMargins() : FEdge;
    // Without edge margins the table's padding already holds all four margins.
    if (!edge) continue;
    const TRect margins = frame->Page ? MarginsOf(*frame->Page) : FMargins;
    const int32_t spacing = frame->Page ? MillimetresToPoints(frame->Page->GetBandSpacing()) : FSpacing;
    for (const int32_t row : {kHeaderRow, kFirstHeaderRow})
      EdgeBand(frame->Table->GetRow(row), true, margins, spacing);
    for (const int32_t row : {kFooterRow, kFirstFooterRow})
      EdgeBand(frame->Table->GetRow(row), false, margins, spacing);
  }
}

// Takes points, whereas Start converts from millimetres. All four values are checked before any is
// stored, so a refused call changes nothing.
void TFoliumDocument::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TRenderTable& table = Started(FTable);
  for (const int32_t margin : {left, top, right, bottom})
    if (margin < 0 || margin > kMaxMarginPoints)
      throw EFolium(TErrorCode::kInvalidArgument,
                    "Invalid page margins (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                        std::to_string(right) + ", " + std::to_string(bottom) +
                        " points): each must lie between 0 and " + std::to_string(kMaxMarginPoints));
  FMargins = TRect{left, top, right, bottom};
  table.Padding = TablePadding(FEdge, FMargins);
  // Frames with their own page keep that page's margins; the others follow the document.
  for (const auto& [index, frame] : FFrames)
    if (!frame->Page) frame->Table->Padding = table.Padding;
}

}  // namespace folium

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
}  // namespace

TFoliumDocument::TFoliumDocument() = default;

TFoliumDocument::~TFoliumDocument() = default;

void TFoliumDocument::Start(const TFoliumPageInfo& page) {
  Clear();
  FWidth = page.GetWidth();
  FTable = std::make_unique<TRenderTable>(std::vector<int32_t>{MillimetresToPoints(page.GetWidth())});
  FTable->Padding = TRect{MillimetresToPoints(page.GetMarginLeft()), MillimetresToPoints(page.GetMarginTop()),
                          MillimetresToPoints(page.GetMarginRight()), MillimetresToPoints(page.GetMarginBottom())};
  FTable->Border = -1;
  for (int k = 0; k < 3; ++k) FTable->AddRow();
  FTable->HasHeader = true;
  FTable->HasFooter = true;
}

void TFoliumDocument::Clear() noexcept { FTable.reset(); }

std::unique_ptr<TRenderTable> TFoliumDocument::TakeTable() noexcept { return std::move(FTable); }

TRenderCell* TFoliumDocument::GetHeader() { return Started(FTable).GetCells(0, 0); }

TRenderCell* TFoliumDocument::GetFooter() { return Started(FTable).LastRow()->GetCell(0); }

TRenderCell* TFoliumDocument::GetSection(int32_t Index) {
  TRenderTable& table = Started(FTable);
  if (Index < -1)
    throw EFolium(TErrorCode::kInvalidArgument, "Cell indexes (0," + std::to_string(Index + 1) +
                                                    ") out of bounds: there is no section " + std::to_string(Index) +
                                                    " (sections count from 0, and -1 is the page header)");
  table.ForceRows(Index);
  return table.GetCells(0, Index + 1);
}

void TFoliumDocument::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TRenderTable& table = Started(FTable);
  for (const int32_t margin : {left, top, right, bottom})
    if (margin < 0 || margin > kMaxMarginPoints)
      throw EFolium(TErrorCode::kInvalidArgument,
                    "Invalid page margins (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                        std::to_string(right) + ", " + std::to_string(bottom) +
                        " points): each must lie between 0 and " + std::to_string(kMaxMarginPoints));
  table.Padding = TRect{left, top, right, bottom};
}

}  // namespace folium

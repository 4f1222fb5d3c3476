#include <folium/layout/table.h>

#include <string>

#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/writer.h>

#include "layout/early_exit.h"

namespace folium {

namespace {

// The table's width. A negative column would draw its content outside the
// table, and a total past the largest length the layout measures would
// overflow on the way: both are refused.
int32_t SumOf(const std::vector<int32_t>& widths) {
  int64_t sum = 0;
  for (size_t k = 0; k < widths.size(); ++k) {
    if (widths[k] < 0)
      throw EFolium(TErrorCode::kInvalidArgument, "Invalid column width " + std::to_string(widths[k]) + " (column " +
                                                      std::to_string(k) + "): a width must not be negative");
    sum += widths[k];
  }
  if (sum > kMaxTableWidth)
    throw EFolium(TErrorCode::kInvalidArgument, "Invalid column widths: the table would be " + std::to_string(sum) +
                                                    " points wide, more than " + std::to_string(kMaxTableWidth));
  return static_cast<int32_t>(sum);
}

// The edge width that applies: the table's border unless a cell sets one (-2 = not set).
void Override(int32_t& width, int32_t cellValue) {
  if (cellValue != -2) width = cellValue;
}

// Walks the count edges along one line of the grid, each lengthAt(k) long,
// joining neighbours of one width: line(offset, length, width) for every run
// that has a line (width 0 or more), offset from the start of the first edge.
template <class Width, class Length, class Line>
void JoinedEdges(int32_t count, Width&& widthAt, Length&& lengthAt, Line&& line) {
  int32_t offset = 0;
  int32_t width = count > 0 ? widthAt(0) : -1;
  for (int32_t k = 0; k < count;) {
    const int32_t start = offset;
    int32_t next = width;
    while (k < count && next == width) {
      offset += lengthAt(k++);
      if (k < count) next = widthAt(k);
    }
    if (width >= 0) line(start, offset - start, width);
    width = next;
  }
}

// A source made of a function.
class TFunctionRowSource final : public TRowSource {
 public:
  explicit TFunctionRowSource(std::function<bool(TRenderRow&)> next) : FNext(std::move(next)) {}
  bool NextRow(TRenderRow& row) override { return FNext(row); }

 private:
  std::function<bool(TRenderRow&)> FNext;
};

}  // namespace

TRowSource::~TRowSource() = default;

std::unique_ptr<TRowSource> MakeRowSource(std::function<bool(TRenderRow&)> next) {
  return std::make_unique<TFunctionRowSource>(std::move(next));
}

TRenderTable::TRenderTable(std::vector<int32_t> widths, TRenderAtom* parent)
    : TRenderAtom(SumOf(widths), parent, kTable), FColWidths(std::move(widths)) {}

struct TRenderTable::TRepeatedRows {
  TAtomPtr Header;  // empty when the table has no header row
  TAtomPtr Footer;  // empty when the table has no footer row
};

TRenderTable::~TRenderTable() {
  // The repeated rows outlive this piece while another piece holds them: they
  // forget it as their table.
  if (!FRepeated) return;
  for (const TAtomPtr* row : {&FRepeated->Header, &FRepeated->Footer})
    if (*row && (*row)->FParent == this) (*row)->FParent = nullptr;
}

std::unique_ptr<TRenderRow> TRenderTable::NewRow() {
  auto row = std::make_unique<TRenderRow>(FWidth, this);
  for (const int32_t width : FColWidths) row->FCells.Add(std::make_unique<TRenderCell>(width, row.get()));
  return row;
}

TRenderRow* TRenderTable::AddRow() {
  std::unique_ptr<TRenderRow> row = NewRow();
  TRenderRow* result = row.get();
  FRows.Add(std::move(row));
  return result;
}

TRenderRow* TRenderTable::LastRow() {
  if (FRows.Empty()) return AddRow();
  return Walk(FRows.Count() - 1);
}

TRenderRow* TRenderTable::GetRow(int32_t Index) const {
  if (Index < 0 || Index >= FRows.Count())
    throw EFolium(TErrorCode::kInvalidArgument, "List index out of bounds (" + std::to_string(Index) + "): no row " +
                                                    std::to_string(Index) + " in a table of " +
                                                    std::to_string(FRows.Count()) + " rows");
  return ItemAs<TRenderRow>(FRows, Index);
}

TRenderRow* TRenderTable::Walk(int32_t Index) {
  TRenderAtom* row = FRows[Index];
  if (row->FParent == nullptr || FRows.Owns(Index)) row->FParent = this;
  return static_cast<TRenderRow*>(row);
}

int32_t TRenderTable::RowHeightUpTo(int32_t Index, int32_t Limit) { return Walk(Index)->HeightUpTo(Limit); }

TRenderRow* TRenderTable::PullRow() {
  if (!FSource) return nullptr;
  std::unique_ptr<TRenderRow> row = NewRow();
  if (!FSource->NextRow(*row)) {
    FSource.reset();
    return nullptr;
  }
  TRenderRow* made = row.get();
  if (HasFooter && !FRows.Empty()) {
    TAtomPtr footer = FRows.ExtractLast();
    FRows.Add(std::move(row));
    FRows.Add(std::move(footer));
  } else {
    FRows.Add(std::move(row));
  }
  return made;
}

TRenderCell* TRenderTable::GetCells(int32_t x, int32_t y) {
  if (y < 0 || x < 0 || x >= GetColCount())
    throw EFolium(TErrorCode::kInvalidArgument, "Cell indexes (" + std::to_string(x) + "," + std::to_string(y) +
                                                    ") out of bounds: the table has " + std::to_string(GetColCount()) +
                                                    " columns, and rows count from 0");
  while (y >= FRows.Count()) AddRow();
  return GetRow(y)->GetCell(x);
}

void TRenderTable::RecalculateAtoms(TRenderWriter& Writer) {
  for (int32_t k = 0; k < FRows.Count(); ++k) Walk(k)->Recalculate(Writer);
}

int32_t TRenderTable::GetHeight() {
  while (PullRow() != nullptr) {
  }
  int32_t h = 0;
  for (int32_t k = 0; k < FRows.Count(); ++k) h += Walk(k)->GetHeight();
  return h;
}

int32_t TRenderTable::HeightUpTo(int32_t Limit) {
  if (!LayoutEarlyExit()) return GetHeight();
  int32_t h = 0;
  for (int32_t k = 0; k < FRows.Count() && h <= Limit; ++k) h += RowHeightUpTo(k, Limit - h);
  // Rows to come count once they are made: as many as the limit needs.
  while (h <= Limit) {
    TRenderRow* row = PullRow();
    if (row == nullptr) break;
    h += row->HeightUpTo(Limit - h);
  }
  return h;
}

void TRenderTable::AdjustFooter(int32_t Y) {
  const int32_t d = Y - GetHeight();
  if (d > 0 && HasFooter && FRows.Count() >= 2) {
    TRenderRow* row = Walk(FRows.Count() - 2);
    row->FForceHeight = row->GetHeight() + d;
  }
}

void TRenderTable::ForceRows(int32_t Index) {
  if (FRows.Count() - 3 >= Index) return;
  TAtomPtr footer = FRows.ExtractLast();
  while (FRows.Count() - 2 < Index) AddRow();
  FRows.Add(std::move(footer));
}

void TRenderTable::Recalculate(TRenderWriter& Writer) { RecalculateAtoms(Writer); }

void TRenderTable::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  if (Writer.Tagging) {
    DrawTagged(Writer, X, Y);
    return;
  }
  DrawLinks(Writer, X, Y);
  RecalculateAtoms(Writer);
  if (FillsBackground()) Writer.FillRect(X, Y, FWidth, GetHeight(), BgColor);
  // All backgrounds first, down to the last row that has one, so that the
  // content after them comes in one run (and the borders, drawn last, over both).
  int32_t last = FRows.Count() - 1;
  while (last >= 0 && !Walk(last)->HasBackground()) --last;
  int32_t y = Y;
  for (int32_t k = 0; k <= last; ++k) {
    TRenderRow* row = Walk(k);
    const int32_t height = row->GetHeight();
    row->DrawBackground(Writer, X, y, height);
    y += height;
  }
  y = Y;
  for (int32_t k = 0; k < FRows.Count(); ++k) {
    TRenderRow* row = Walk(k);
    row->DrawLinks(Writer, X, y);
    row->DrawContent(Writer, X, y);
    y += row->GetHeight();
  }
}

void TRenderTable::DrawTagged(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  RecalculateAtoms(Writer);
  const int32_t count = FRows.Count();
  Writer.BeginArtifact();
  if (FillsBackground()) Writer.FillRect(X, Y, FWidth, GetHeight(), BgColor);
  int32_t y = Y;
  for (int32_t k = 0; k < count; ++k) {
    TRenderRow* row = Walk(k);
    const int32_t height = row->GetHeight();
    if (row->HasBackground()) row->DrawBackground(Writer, X, y, height);
    y += height;
  }
  Writer.EndArtifact();

  const bool pageTable = FParent == nullptr;
  const TTagRole role = pageTable ? TTagRole::kNone : Role == TTagRole::kAuto ? TTagRole::kTable : Role;
  const bool grid = role == TTagRole::kTable;
  const bool groups = grid && (HasHeader || HasFooter);
  if (role != TTagRole::kNone) Writer.BeginTag(role, this, FContinued);
  TTagRole group = TTagRole::kNone;  // the row group open
  y = Y;
  for (int32_t k = 0; k < count; ++k) {
    TRenderRow* row = Walk(k);
    const bool header = HasHeader && k == 0;
    const bool footer = HasFooter && k == count - 1 && !header;
    const bool repeated = pageTable ? header || footer : (header && FContinued) || (footer && FSplitted);
    if (repeated) {
      Writer.BeginArtifact();
      row->DrawLinks(Writer, X, y);
      row->DrawContent(Writer, X, y);
      Writer.EndArtifact();
    } else if (pageTable || !grid) {
      const TTagRole rowRole = pageTable ? TTagRole::kSect : row->Role == TTagRole::kAuto ? TTagRole::kNone : row->Role;
      if (rowRole != TTagRole::kNone) Writer.BeginTag(rowRole, row, row->IsContinued());
      row->DrawLinks(Writer, X, y);
      row->DrawContent(Writer, X, y);
      if (rowRole != TTagRole::kNone) Writer.EndTag();
    } else {
      const TTagRole rowGroup = !groups ? TTagRole::kNone : header ? TTagRole::kTHead : footer ? TTagRole::kTFoot : TTagRole::kTBody;
      if (rowGroup != group) {
        if (group != TTagRole::kNone) Writer.EndTag();
        group = rowGroup;
        if (group != TTagRole::kNone) Writer.BeginTag(group, nullptr, group == TTagRole::kTBody && FContinued);
      }
      Writer.BeginTag(TTagRole::kTR, row, row->IsContinued());
      row->DrawLinks(Writer, X, y);
      row->DrawContent(Writer, X, y, header ? TTagRole::kTH : TTagRole::kTD);
      Writer.EndTag();
    }
    y += row->GetHeight();
  }
  if (group != TTagRole::kNone) Writer.EndTag();
  if (role != TTagRole::kNone) Writer.EndTag();
}

void TRenderTable::DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) {
  const int32_t rows = FRows.Count();
  const int32_t cols = GetColCount();
  std::vector<int32_t> heights(static_cast<size_t>(rows));
  int32_t y = Y;
  for (int32_t i = 0; i < rows; ++i) {
    TRenderRow* row = Walk(i);
    row->DrawOutline(Writer, X, y);
    heights[static_cast<size_t>(i)] = row->GetHeight();
    y += heights[static_cast<size_t>(i)];
  }
  // The width of the edge above row i in column j, and of the edge left of
  // column j in row i; negative: none.
  const auto across = [&](int32_t i, int32_t j) {
    int32_t width = Border;
    if (i > 0) Override(width, GetRow(i - 1)->GetCell(j)->BorderBottom);
    if (i < rows) Override(width, GetRow(i)->GetCell(j)->BorderTop);
    return width;
  };
  const auto down = [&](int32_t i, int32_t j) {
    int32_t width = Border;
    if (j > 0) Override(width, GetRow(i)->GetCell(j - 1)->BorderRight);
    if (j < cols) Override(width, GetRow(i)->GetCell(j)->BorderLeft);
    return width;
  };
  // Neighbouring edges of one width on one line are drawn as one line: with
  // square caps it covers what the pieces covered.
  const auto column = [this](int32_t j) { return FColWidths[static_cast<size_t>(j)]; };
  const auto rowHeight = [&heights](int32_t i) { return heights[static_cast<size_t>(i)]; };
  Writer.DrawColor = BorderColor;
  y = Y;
  for (int32_t i = 0; i <= rows; ++i) {
    JoinedEdges(cols, [&](int32_t j) { return across(i, j); }, column,
                [&](int32_t offset, int32_t length, int32_t width) {
                  Writer.DrawThinkness = width;
                  Writer.DrawLine(X + offset, y, length, 0);
                });
    if (i < rows) y += rowHeight(i);
  }
  int32_t x = X;
  for (int32_t j = 0; j <= cols; ++j) {
    JoinedEdges(rows, [&](int32_t i) { return down(i, j); }, rowHeight,
                [&](int32_t offset, int32_t length, int32_t width) {
                  Writer.DrawThinkness = width;
                  Writer.DrawLine(x, Y + offset, 0, length);
                });
    if (j < cols) x += column(j);
  }
}

std::unique_ptr<TRenderAtom> TRenderTable::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  // Enough rows to fill the height, when they come from a source.
  if (FSource) HeightUpTo(Y);
  const int32_t count = FRows.Count();
  const int32_t first = HasHeader ? 1 : 0;
  const int32_t last = HasFooter ? count - 2 : count - 1;
  const bool pageTable = FParent == nullptr;
  int32_t fixed = 0;
  if (HasHeader && count > 0) fixed += Walk(0)->GetHeight();
  if (HasFooter && count > 0) fixed += Walk(count - 1)->GetHeight();
  if (!(HeightUpTo(Y) > Y || (pageTable && last > first))) return nullptr;
  Y -= fixed;
  if (Y < 0) return nullptr;

  // Whole rows; a page table takes at most its first body row.
  int32_t used = 0;
  int32_t i = first;
  while (i <= last) {
    if (pageTable && i > first) break;
    const int32_t h = RowHeightUpTo(i, Y - used);
    if (h + used > Y) break;
    used += h;
    ++i;
  }

  std::unique_ptr<TRenderAtom> rest;
  if ((!pageTable || i == first) && i <= last) {
    if (i > first && mode == splitForced) mode = splitRegular;  // progress is already made
    rest = Walk(i)->Split(Y - used, mode, SplitHeight);
  } else {
    SplitHeight = 0;
  }
  if (mode == splitTest) {
    if (i > first || SplitHeight != 0) SplitHeight += used + fixed;
    return nullptr;
  }
  // Progress: the first body row stays here whole even though it overflows.
  if (i == first && !rest && mode == splitForced) i = first + 1;
  if (!rest && (i >= count || (HasFooter && i >= count - 1))) return nullptr;

  auto continuation = std::make_unique<TRenderTable>(FColWidths);
  continuation->Padding = Padding;
  continuation->BgColor = BgColor;
  continuation->Border = Border;
  continuation->BorderColor = BorderColor;
  continuation->HasHeader = HasHeader;
  continuation->HasFooter = HasFooter;
  continuation->Clipping = Clipping;
  continuation->FMeasurer = FMeasurer;
  continuation->FSource = std::move(FSource);
  continuation->Role = Role;
  continuation->FContinued = true;

  if (rest) {
    used += Walk(i)->GetHeight();
    ++i;
  }
  // On the first split the header and footer rows pass to the pieces' joint
  // ownership; from then on every piece lists them without owning them.
  const auto listed = [](TRenderAtom* row) { return TAtomPtr(row, TAtomDeleter{false}); };
  if (!FRepeated && (HasHeader || HasFooter)) {
    FRepeated = std::make_shared<TRepeatedRows>();
    if (HasHeader) FRepeated->Header = FRows.SetItems(0, listed(FRows[0]));
    if (HasFooter) FRepeated->Footer = FRows.SetItems(FRows.Count() - 1, listed(FRows.Last()));
  }
  continuation->FRepeated = FRepeated;
  // The rows from i move to the continuation, the footer listed in both.
  TRenderItems moved = FRows.ExtractFrom(i);
  TRenderAtom* footer = HasFooter ? moved.Last() : nullptr;
  if (footer != nullptr) FRows.Add(moved.ExtractLast());
  continuation->FRows = std::move(moved);
  if (rest) {
    rest->FParent = continuation.get();
    continuation->FRows.AddFirst(TAtomPtr(std::move(rest)));
  }
  if (HasHeader) {
    TRenderAtom* header = FRows[0];
    header->FParent = continuation.get();
    continuation->FRows.AddFirst(listed(header));
  }
  if (footer != nullptr) {
    footer->FParent = continuation.get();
    continuation->FRows.AddBorrowed(footer);
    if (pageTable && FRows.Count() > 1) {
      TRenderRow* above = Walk(FRows.Count() - 2);
      above->FForceHeight = above->GetHeight() + Y - used;
    }
  }
  FSplitted = true;
  return continuation;
}

}  // namespace folium

/*
 * Lays out a table whose rows may come one at a time from a source, cuts it into pieces for
 * successive pages and draws each piece. PullRow makes rows on demand: HeightUpTo asks for just
 * enough to pass a limit, GetHeight for all that remain. Split finds the cut, consults ChooseCut
 * when rows carry wishes about it, and hands the later rows, the source and the open row spans to
 * a new table. The pieces share one header and one footer row, each with a single parent at a
 * time, so the measuring and drawing loops reach rows through Walk, which settles the parent
 * first.
 */
#include <folium/layout/table.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <folium/fonts/font_manager.h>
#include <folium/fonts/measurer.h>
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
  // Kept in 64 bits so that the total is still right when it is compared with the limit: two
  // widths of 2,000,000,000 would already overflow an int32_t.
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
  // Any other negative value does replace the width, so a cell can remove the table's line with
  // -1.
  if (cellValue != -2) width = cellValue;
}

// Walks the count edges along one line of the grid, each lengthAt(k) long,
// joining neighbours of one width: line(offset, length, width) for every run
// that has a line (width 0 or more), offset from the start of the first edge.
template <class Width, class Length, class Line>
void JoinedEdges(int32_t count, Width&& widthAt, Length&& lengthAt, Line&& line) {
  // With widths 1, 1, -1, 2 and lengths 10, 20, 30, 40 the calls are line(0, 30, 1) and line(60,
  // 40, 2): the run of -1 moves the offset from 30 to 60 without a line.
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
  // Calling an empty std::function throws std::bad_function_call, so next has to hold a function
  // by the time the first row is pulled.
  explicit TFunctionRowSource(std::function<bool(TRenderRow&)> next) : FNext(std::move(next)) {}
  bool NextRow(TRenderRow& row) override { return FNext(row); }

 private:
  std::function<bool(TRenderRow&)> FNext;
};

}  // namespace

TRowSource::~TRowSource() = default;

ELayoutError::~ELayoutError() = default;

// Finds the tag of the first body row, looking into nested tables first. In each cell of that row
// only the first atom is tried, and the first one that yields a tag of 0 or more wins; otherwise
// the row's own Tag counts. Gives -1 for an atom that is not a table and for a table without body
// rows.
int32_t LeadingTag(TRenderAtom& atom) {
  auto* table = dynamic_cast<TRenderTable*>(&atom);
  if (table == nullptr) return -1;
  const int32_t first = table->HasHeader ? 1 : 0;
  const int32_t last = table->GetRowCount() - (table->HasFooter ? 2 : 1);
  if (first > last) return -1;
  TRenderRow* row = table->GetRow(first);
  for (int32_t k = 0; k < row->GetCellCount(); ++k) {
    const TRenderItems& atoms = row->GetCell(k)->Atoms();
    if (atoms.Empty()) continue;
    const int32_t inner = LeadingTag(*atoms.First());
    if (inner >= 0) return inner;
  }
  return row->Tag;
}

// The function gets a row that already has one cell per column and fills it. When it returns false
// the source is dropped, and with it the row passed in that call, so the last row must be reported
// with true.
std::unique_ptr<TRowSource> MakeRowSource(std::function<bool(TRenderRow&)> next) {
  return std::make_unique<TFunctionRowSource>(std::move(next));
}

// The base class is initialised before the members, so SumOf reads the widths before they are
// moved into FColWidths.
TRenderTable::TRenderTable(std::vector<int32_t> widths, TRenderAtom* parent)
    : TRenderAtom(SumOf(widths), parent, kTable), FColWidths(std::move(widths)) {}

// Turns column widths given in points, percentages or shares into whole points. Points and
// percentages are settled in the first pass; shares then divide what those leave of the space.
// Throws kInvalidArgument for a bad value and kDoesNotFit when the space is too small.
std::vector<int32_t> TRenderTable::ResolveWidths(const std::vector<TColumnWidth>& widths, int32_t space) {
  const auto refuse = [](const std::string& why) { throw EFolium(TErrorCode::kInvalidArgument, "Invalid column widths: " + why); };
  const auto doesNotFit = [](const std::string& why) { throw EFolium(TErrorCode::kDoesNotFit, why); };
  std::vector<int32_t> result(widths.size(), 0);
  int64_t fixed = 0;
  double shares = 0;
  for (size_t k = 0; k < widths.size(); ++k) {
    const TColumnWidth& w = widths[k];
    const std::string column = " (column " + std::to_string(k) + ")";
    // Checked before any rounding, because lround has no defined result for a NaN or a value too
    // large for its type.
    if (!std::isfinite(w.Value) || w.Value < 0 || w.Value > static_cast<double>(kMaxTableWidth))
      refuse("the width " + std::to_string(w.Value) + column + " is out of range");
    if (w.Kind == TColumnWidth::kShare) {
      if (w.Value <= 0) refuse("a share must be more than 0" + column);
      shares += w.Value;
      continue;
    }
    const double points = w.Kind == TColumnWidth::kPercent ? w.Value * std::max(space, 0) / 100.0 : w.Value;
    result[k] = static_cast<int32_t>(std::lround(points));
    fixed += result[k];
  }
  if (fixed > space)
    doesNotFit("the columns are " + std::to_string(fixed) + " points wide together; the space available is " +
               std::to_string(space) + " points");
  // Without shares the columns may be narrower together than the space; what is left over stays
  // unused.
  if (shares > 0) {
    const int64_t left = space - fixed;
    if (left <= 0)
      doesNotFit("the columns given in points and percentages are " + std::to_string(fixed) +
                 " points wide together, which leaves nothing of the " + std::to_string(space) +
                 " points available for the shared columns");
    // Rounded at the running total, so that the shares fill what is left exactly.
    double done = 0;
    int64_t given = 0;
    for (size_t k = 0; k < widths.size(); ++k) {
      if (widths[k].Kind != TColumnWidth::kShare) continue;
      done += widths[k].Value;
      // With 100 points left and three shares of 1, the running totals round to 33, 67 and 100,
      // which gives widths 33, 34 and 33. Rounding each share alone would give 33 three times and
      // lose a point.
      const int64_t upTo = std::llround(static_cast<double>(left) * done / shares);
      result[k] = static_cast<int32_t>(upTo - given);
      given = upTo;
    }
  }
  return result;
}

// Owner of the header and footer rows once a table has been split. The pieces hold it through one
// shared pointer and list the rows without owning them, so the rows live until the last piece is
// gone.
struct TRenderTable::TRepeatedRows {
  TAtomPtr Header;  // empty when the table has no header row
  TAtomPtr Footer;  // empty when the table has no footer row
};

TRenderTable::~TRenderTable() {
  // The repeated rows outlive this piece while another piece holds them: they
  // forget it as their table.
  if (!FRepeated) return;
  // Only a parent link to this very piece is cleared, since the row may already belong to a later
  // one. Walk gives a row without a parent to the next piece that visits it.
  for (const TAtomPtr* row : {&FRepeated->Header, &FRepeated->Footer})
    if (*row && (*row)->FParent == this) (*row)->FParent = nullptr;
}

std::unique_ptr<TRenderRow> TRenderTable::NewRow() {
  auto row = std::make_unique<TRenderRow>(FWidth, this);
  for (const int32_t width : FColWidths) row->FCells.Add(std::make_unique<TRenderCell>(width, row.get()));
  return row;
}

// Appends at the very end, after a footer row if there is one; PullRow and ForceRows are the ways
// to add a row in front of the footer.
TRenderRow* TRenderTable::AddRow() {
  std::unique_ptr<TRenderRow> row = NewRow();
  TRenderRow* result = row.get();
  FRows.Add(std::move(row));
  if (!FOpenSpans.empty()) CoverSpans(FRows.Count() - 1);
  return result;
}

// Extends the row span of cell by one row. The cells of row under its columns are marked as
// covered, and the record of where the span ends moves from the previous last row to this one.
// FSpanLast must be set beforehand, as the row it names is changed here.
void TRenderTable::ReachRow(TRenderCell* cell, TRenderRow* row) {
  TRenderRow* top = cell->GetParent();
  int32_t column = 0;
  while (column < top->FCells.Count() && top->FCells[column] != cell) ++column;
  for (int32_t k = column; k < column + cell->FColSpan && k < row->FCells.Count(); ++k)
    row->GetCell(k)->FCoveredBy = cell;
  TRenderRow* above = cell->FSpanLast;
  std::erase(above->FSpanEnds, cell);
  row->FSpanAbove = above;
  row->FSpanEnds.push_back(cell);
  cell->FSpanLast = row;
  ++cell->FRowsReached;
}

// Carries each open row span into the row just added and keeps open those that still need rows. It
// has to run once for each new row, in order, because FRowsReached counts the calls that reach a
// row.
void TRenderTable::CoverSpans(int32_t Index) {
  TRenderRow* row = Walk(Index);
  std::vector<TRenderCell*> open;
  for (TRenderCell* cell : FOpenSpans) {
    // A span set on the row a source is filling starts there.
    if (cell->FParent != row) ReachRow(cell, row);
    if (cell->FRowsReached < cell->FRowSpan) open.push_back(cell);
  }
  FOpenSpans = std::move(open);
}

// Gives the last row of the group that row spans tie to row Index, or Index itself when nothing
// ties it. If row 2 has a cell spanning 3 rows and row 4 one spanning 2, the group of row 2 ends
// at row 5. Rows not made yet are pulled from the source, so callers must read the row count again
// afterwards.
int32_t TRenderTable::RowSpanEnd(int32_t Index) {
  int32_t end = Index;
  for (int32_t k = Index; k <= end; ++k) {
    const int32_t body = HasFooter ? FRows.Count() - 1 : FRows.Count();
    // The source ended before the span was filled: the group stops at the last body row there is.
    if (k >= body && PullRow() == nullptr) return std::min(end, body - 1);
    // Row k is joined to the next while a span through it goes on below.
    TRenderRow* row = Walk(k);
    for (int32_t j = 0; j < row->FCells.Count() && end == k; ++j) {
      const auto* cell = static_cast<const TRenderCell*>(row->FCells[j]);
      const TRenderCell* owner = cell->FCoveredBy != nullptr ? cell->FCoveredBy : cell;
      if (owner->FRowSpan != 1 && (owner->FSpanLast != row || owner->FRowsReached < owner->FRowSpan)) end = k + 1;
    }
  }
  return end;
}

// Turns each row span that starts in rows First to Last back into a cell of one row. The cells it
// covered below become ordinary cells again, while its column span in its own row is kept. The
// cell also leaves FOpenSpans, otherwise the next row pulled would be covered once more.
void TRenderTable::DissolveRowSpans(int32_t First, int32_t Last) {
  for (int32_t i = First; i <= Last; ++i) {
    TRenderRow* row = Walk(i);
    for (int32_t j = 0; j < row->FCells.Count(); ++j) {
      auto* cell = static_cast<TRenderCell*>(row->FCells[j]);
      if (cell->FCoveredBy != nullptr || cell->FRowSpan == 1) continue;
      for (int32_t r = i + 1; r < FRows.Count() && r < i + cell->FRowSpan; ++r)
        for (int32_t k = j; k < j + cell->FColSpan; ++k)
          if (TRenderCell* below = Walk(r)->GetCell(k); below->FCoveredBy == cell) below->FCoveredBy = nullptr;
      if (cell->FSpanLast != nullptr) std::erase(cell->FSpanLast->FSpanEnds, cell);
      std::erase(FOpenSpans, cell);
      cell->FSpanLast = nullptr;
      cell->FRowSpan = 1;
      cell->FRowsReached = 1;
    }
  }
  for (int32_t i = First; i <= Last && i < FRows.Count(); ++i) Walk(i)->FSpanAbove = nullptr;
}

void TRenderTable::AddRow(std::unique_ptr<TRenderRow> row) {
  row->FParent = this;
  FRows.Add(std::unique_ptr<TRenderAtom>(std::move(row)));
}

// Lists a row that something else owns: it must outlive this table's use of it, and its parent is
// left as it is.
void TRenderTable::ListRow(TRenderRow* row) { FRows.AddBorrowed(row); }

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

// Unlike GetRow, does not check the index, and makes this table the parent of a row it owns or of
// one that has no parent. Split moves rows to the continuation without touching their parent, so
// this call is what corrects it. A borrowed row that has a parent keeps it.
TRenderRow* TRenderTable::Walk(int32_t Index) {
  TRenderAtom* row = FRows[Index];
  if (row->FParent == nullptr || FRows.Owns(Index)) row->FParent = this;
  return static_cast<TRenderRow*>(row);
}

int32_t TRenderTable::RowHeightUpTo(int32_t Index, int32_t Limit) { return Walk(Index)->HeightUpTo(Limit); }

// Makes one more row from the source and puts it in front of the footer, or returns null when
// there is none to make. The row is filled before it joins the table, so spans set while filling
// it are already in FOpenSpans when CoverSpans runs.
TRenderRow* TRenderTable::PullRow() {
  if (!FSource) return nullptr;
  std::unique_ptr<TRenderRow> row = NewRow();
  if (!FSource->NextRow(*row)) {
    // Dropped at the first refusal, so the source is not asked again and later calls return at
    // once.
    FSource.reset();
    return nullptr;
  }
  TRenderRow* made = row.get();
  if (HasFooter && !FRows.Empty()) {
    TAtomPtr footer = FRows.ExtractLast();
    FRows.Add(std::move(row));
    FRows.Add(std::move(footer));
    if (!FOpenSpans.empty()) CoverSpans(FRows.Count() - 2);
  } else {
    FRows.Add(std::move(row));
    if (!FOpenSpans.empty()) CoverSpans(FRows.Count() - 1);
  }
  return made;
}

// Reading a cell below the last row adds the rows up to it: asking for row 5 of an empty table
// makes 6 rows.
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

// Makes all the rows the source still has, since the full height depends on them. HeightUpTo
// avoids that when only a limit matters.
int32_t TRenderTable::GetHeight() {
  while (PullRow() != nullptr) {
  }
  int32_t h = 0;
  for (int32_t k = 0; k < FRows.Count(); ++k) h += Walk(k)->GetHeight();
  return h;
}

// The result is the exact height only when it is at most Limit; a larger one just says that the
// table does not fit. With a limit of 100 and rows of 40, 60 and 10, counting goes on at exactly
// 100 and ends at 110, so a table that fits exactly is told apart from one with more rows.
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

// Tells whether a page break asked for by a row, or by something inside a row, falls within the
// first Limit of height. BreakBefore on the first body row does not count: a continuation begins
// with the row that asked for the break, and would otherwise be split again at the same place
// without end.
bool TRenderTable::BreaksWithin(int32_t Limit) {
  const int32_t count = FRows.Count();
  const int32_t first = HasHeader ? 1 : 0;
  const int32_t last = HasFooter ? count - 2 : count - 1;
  int32_t h = HasHeader && count > 0 ? RowHeightUpTo(0, Limit) : 0;
  for (int32_t k = first; k <= last && h <= Limit; ++k) {
    TRenderRow* row = Walk(k);
    if (k > first && row->BreakBefore) return true;
    if (row->BreaksWithin(Limit - h)) return true;
    h += RowHeightUpTo(k, Limit - h);
  }
  return false;
}

// A cheap test that spares Split the trial division in ChooseCut when no row count, kept row or
// joined row could move the cut away from row i.
bool TRenderTable::HasCutWishes(int32_t first, int32_t i) {
  if (Orphans > 1 || Widows > 1 || Walk(i)->KeepTogether) return true;
  if (i > first && Walk(i - 1)->KeepWithNext) return true;
  for (int32_t r = first; r < i; ++r)
    if (LastJoined(r) >= i) return true;
  return false;
}

// Settles where the cut falls when wishes apply: TCut names the row, and whether that row may be
// divided or has to move on whole. If the wishes would leave no body row on a page that must take
// something, they are given up with a warning.
TRenderTable::TCut TRenderTable::ChooseCut(int32_t first, int32_t last, int32_t i, int32_t Room,
                                           TRenderSplitMode mode) {
  TRenderRow* row = Walk(i);
  // Whether anything of row i would stay here, were it divided.
  int32_t staying = 0;
  row->Split(Room, splitTest, staying);
  const TCut plain{i, true};
  if (row->KeepTogether && mode == splitForced && i == first) {
    Warn("A block kept together is taller than the page: it was divided between pages");
    return plain;
  }
  TCut cut{i, staying > 0 && !row->KeepTogether};
  // Both helpers only ever move the cut up. KeptCut runs again at the end because the cut chosen
  // for Orphans or Widows may fall between rows that belong together.
  cut = KeptCut(first, last, LoneRowsCut(first, last, KeptCut(first, last, cut)));
  if (cut.Row == first && !cut.Divide && mode == splitForced) {
    // Nothing would stay on a page that must take something.
    if (i > first || staying > 0)
      Warn("Blocks kept with each other do not fit on one page: they were divided between pages");
    return plain;
  }
  // Row i as it would be cut without wishes: divided, or moved whole.
  if (cut.Row == i && cut.Divide) return plain;
  return cut;
}

// Moves the cut up until it separates no rows that belong together. If rows 3 and 4 are both kept
// with the next, an undivided cut at row 5 goes to 4 and then to 3. A divided cut is not moved for
// KeepWithNext, because part of its row stays beside the row above.
TRenderTable::TCut TRenderTable::KeptCut(int32_t first, int32_t last, TCut cut) {
  for (;;) {
    int32_t start = cut.Row;
    for (int32_t r = first; r < cut.Row; ++r) {
      if (LastJoined(r) >= cut.Row) {
        start = r;
        break;
      }
    }
    if (start < cut.Row) {
      cut = TCut{start, false};
    } else if (cut.Row > first && cut.Row <= last && !cut.Divide && Walk(cut.Row - 1)->KeepWithNext) {
      cut = TCut{cut.Row - 1, false};
    } else {
      return cut;
    }
  }
}

// Moves the cut up so that at least Widows rows move on, then to the first row if fewer than
// Orphans would stay. With body rows 1 to 10, Widows 3 and a cut at row 9, only 2 rows would move,
// so the cut goes to 8. A divided row counts on both sides.
TRenderTable::TCut TRenderTable::LoneRowsCut(int32_t first, int32_t last, TCut cut) const {
  if ((Orphans <= 1 && Widows <= 1) || last <= first) return cut;
  // Rows still to come from a source count as many.
  if (!FSource && last - cut.Row + 1 < Widows) cut = TCut{std::max(first, last - Widows + 1), false};
  const int32_t staying = cut.Row - first + (cut.Divide ? 1 : 0);
  if (staying > 0 && staying < Orphans) cut = TCut{first, false};
  return cut;
}

// Pushes the footer down to the bottom of a height of Y by stretching the row above it. A table of
// height 500 in a Y of 800 makes a row of 20 above the footer 320 high. A table that already fills
// Y is left alone.
void TRenderTable::AdjustFooter(int32_t Y) {
  const int32_t d = Y - GetHeight();
  if (d > 0 && HasFooter && FRows.Count() >= 2) {
    TRenderRow* row = Walk(FRows.Count() - 2);
    row->FForceHeight = row->GetHeight() + d;
  }
}

// Index counts body rows from 0, and a header and a footer are taken for granted: body row 0
// exists once the table has 3 rows. The footer is taken out while rows are added, so that it ends
// up last again.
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
  // Done before any height is read, so that the backgrounds and the row positions follow the
  // recalculated content.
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

// Draws like Draw, but marks up the structure of the content. Backgrounds go first as one
// artifact, then each row is drawn inside its tags. The table at the top, which has no parent,
// gets no tag of its own and its body rows become sections.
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
    // A header or footer shown on several pages counts as content once: the header in the first
    // piece, the footer in the last. FContinued and FSplitted tell which piece this is. In the
    // page table both are artifacts in every piece.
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
      // Groups follow each other and are never nested: the open one is closed when the next
      // begins, and the last one after the loop.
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

// Draws the borders as lines of the grid, after the outlines inside the rows. Each edge between
// two cells is drawn once, in a width settled from both neighbours, first the horizontal lines and
// then the vertical ones.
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
  // A joined cell's edges are its own, and none runs inside it.
  const auto owner = [this](int32_t i, int32_t j) {
    // GetRow is enough here, as the loop above has already passed each row through Walk.
    TRenderCell* cell = GetRow(i)->GetCell(j);
    return cell->CoveredBy() != nullptr ? cell->CoveredBy() : cell;
  };
  const auto across = [&](int32_t i, int32_t j) {
    int32_t width = Border;
    const TRenderCell* above = i > 0 ? owner(i - 1, j) : nullptr;
    const TRenderCell* below = i < rows ? owner(i, j) : nullptr;
    if (above != nullptr && above == below) return -1;
    // The lower cell has the last word. With a table border of 1, a bottom border of 3 above gives
    // 3 if the cell below sets nothing, and no line if that cell sets -1.
    if (above != nullptr) Override(width, above->BorderBottom);
    if (below != nullptr) Override(width, below->BorderTop);
    return width;
  };
  const auto down = [&](int32_t i, int32_t j) {
    int32_t width = Border;
    const TRenderCell* left = j > 0 ? owner(i, j - 1) : nullptr;
    const TRenderCell* right = j < cols ? owner(i, j) : nullptr;
    if (left != nullptr && left == right) return -1;
    if (left != nullptr) Override(width, left->BorderRight);
    if (right != nullptr) Override(width, right->BorderLeft);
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

// Cuts the table so that at most Y of height stays here, and returns the rest as a new table, or
// null when nothing is split off. In splitTest mode it only reports through SplitHeight how much
// would stay. In splitForced mode a body row stays even if it is too tall, so that each page makes
// progress.
std::unique_ptr<TRenderAtom> TRenderTable::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  // Enough rows to fill the height, when they come from a source.
  if (FSource) HeightUpTo(Y);
  int32_t count = FRows.Count();
  const int32_t first = HasHeader ? 1 : 0;
  int32_t last = HasFooter ? count - 2 : count - 1;
  const bool pageTable = FParent == nullptr;
  int32_t fixed = 0;
  if (HasHeader && count > 0) fixed += Walk(0)->GetHeight();
  if (HasFooter && count > 0) fixed += Walk(count - 1)->GetHeight();
  // Nothing to cut: the table fits, no break falls inside, and it is not a page table with several
  // body rows, which puts each on its own page.
  if (!(HeightUpTo(Y) > Y || (pageTable && last > first) || BreaksWithin(Y))) return nullptr;
  Y -= fixed;
  // Y is now the room for body rows alone; when header and footer do not fit together, no cut
  // helps.
  if (Y < 0) return nullptr;

  // Whole rows; a page table takes at most its first body row. A row that
  // starts a new page ends them, and one with such a row inside is divided there.
  int32_t used = 0;
  int32_t i = first;
  // Rows joined by a row span stay together: the cut falls between groups.
  int32_t groupEnd = i;
  const auto wholeGroups = [&] {
    while (i <= last) {
      if (pageTable && i > first) break;
      TRenderRow* row = Walk(i);
      if (i > first && row->BreakBefore) break;
      groupEnd = RowSpanEnd(i);
      // RowSpanEnd may have pulled rows from the source, which shifts the footer and the last body
      // row.
      count = FRows.Count();
      last = HasFooter ? count - 2 : count - 1;
      int32_t h = 0;
      for (int32_t k = i; k <= groupEnd && h + used <= Y; ++k) h += RowHeightUpTo(k, Y - used - h);
      if (h + used > Y) break;
      if (groupEnd == i && row->BreaksWithin(Y - used)) break;
      used += h;
      i = groupEnd + 1;
    }
  };
  wholeGroups();
  // A group taller than the page is divided as single rows would be.
  if (i == first && i <= last && groupEnd > i && mode == splitForced) {
    Measurer().Fonts().AddWarning(
        "Rows joined by a row span are taller than a page: they are divided as single rows, each joined cell "
        "staying in its first row");
    DissolveRowSpans(i, groupEnd);
    wholeGroups();
  }
  // A row that starts a new page is not divided to fill the room left here: the cut falls right
  // before it.
  const bool atBreak = i > first && i <= last && Walk(i)->BreakBefore;

  std::unique_ptr<TRenderAtom> rest;
  if ((!pageTable || i == first) && i <= last && !atBreak) {
    const TRenderSplitMode asked = mode;
    if (i > first && mode == splitForced) mode = splitRegular;  // progress is already made
    bool divide = true;
    if (!pageTable && HasCutWishes(first, i)) {
      // Gets the mode as it was asked for, because ChooseCut decides by it whether the wishes may
      // be given up. The cut can only go up, so the rows given back are taken off the height used.
      const TCut cut = ChooseCut(first, last, i, Y - used, asked);
      while (i > cut.Row) used -= Walk(--i)->GetHeight();
      divide = cut.Divide;
    }
    // A group that does not fit moves on whole.
    if (divide && RowSpanEnd(i) == i) rest = Walk(i)->Split(Y - used, mode, SplitHeight);
  } else {
    SplitHeight = 0;
  }
  if (mode == splitTest) {
    // With 30 for header and footer, 100 of whole rows and 15 of a divided row, the result is 145.
    // It stays 0 when no body row would stay, so the header and footer alone do not count as
    // progress.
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
  // The rows still to come belong after the cut, so the source and the spans waiting for more rows
  // go along; from here on this piece makes no rows.
  continuation->FSource = std::move(FSource);
  continuation->FOpenSpans = std::move(FOpenSpans);
  continuation->Role = Role;
  continuation->FContinued = true;

  // The upper part of the divided row stays here, so its height counts as used and the extraction
  // below starts after it.
  if (rest) {
    used += Walk(i)->GetHeight();
    ++i;
  }
  // On the first split the header and footer rows pass to the pieces' joint
  // ownership; from then on every piece lists them without owning them.
  const auto listed = [](TRenderAtom* row) { return TAtomPtr(row, TAtomDeleter{false}); };
  if (!FRepeated && (HasHeader || HasFooter)) {
    FRepeated = std::make_shared<TRepeatedRows>();
    // SetItems hands back the owning pointer it replaces: that goes to FRepeated, and the list
    // keeps one that does not delete the row.
    if (HasHeader) FRepeated->Header = FRows.SetItems(0, listed(FRows[0]));
    if (HasFooter) FRepeated->Footer = FRows.SetItems(FRows.Count() - 1, listed(FRows.Last()));
  }
  continuation->FRepeated = FRepeated;
  // The rows from i move to the continuation, the footer listed in both.
  TRenderItems moved = FRows.ExtractFrom(i);
  TRenderAtom* footer = HasFooter ? moved.Last() : nullptr;
  // The footer came along as the last of the extracted rows and returns to this piece, which now
  // ends with it again.
  if (footer != nullptr) FRows.Add(moved.ExtractLast());
  continuation->FRows = std::move(moved);
  if (rest) {
    rest->FParent = continuation.get();
    // Put in front of the moved rows, and the header in front of it afterwards: the order becomes
    // header, remainder, further rows, footer.
    continuation->FRows.AddFirst(TAtomPtr(std::move(rest)));
  }
  if (HasHeader) {
    TRenderAtom* header = FRows[0];
    // The shared row can name one parent only, and the newest piece takes it. Walk does not take
    // it back for a piece that merely lists the row.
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
  // Tells DrawTagged that the footer here is a repeated one, whose tagged copy comes in a later
  // piece.
  FSplitted = true;
  return continuation;
}

}  // namespace folium

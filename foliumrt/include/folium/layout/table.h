#pragma once
// Tables: fixed column widths and rows of cells. Tables nest (a table can be an
// atom in a cell), paragraphs are rows of a borderless one-column table, and the
// whole document is a table whose pieces are its pages. A table without a parent
// is a page table: each of its body rows starts a new page and the row above its
// footer is stretched so that the footer ends at the bottom of the page.
//
// The header and footer rows of a table that splits repeat in every piece: all
// the pieces list them and own them together, so the pieces (pages included)
// may be freed in any order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <folium/core/exception.h>

#include <folium/core/types.h>
#include <folium/export.h>
#include <folium/layout/atom.h>
#include <folium/layout/items.h>

namespace folium {

class TRenderCell;
class TRenderRow;

// The widest table the layout accepts, in points: far beyond any page, and
// small enough that sums of widths and positions stay inside 32 bits.
inline constexpr int64_t kMaxTableWidth = int64_t{1} << 24;

// Rows made as the layout reaches them, so that a long table need not be in
// memory at once: the table asks for the next row only when it measures or
// cuts past the rows it holds, and the rows cut off with a page go with it.
class FOLIUM_API TRowSource {
 public:
  virtual ~TRowSource();
  // Fills row, a new row of empty cells placed after the rows made so far,
  // and returns true; false when there are no more rows (row is then dropped).
  virtual bool NextRow(TRenderRow& row) = 0;
};

// A row source that calls next for every row, as TRowSource::NextRow.
FOLIUM_API std::unique_ptr<TRowSource> MakeRowSource(std::function<bool(TRenderRow&)> next);

// A column width given relative to the space a table gets: points, a
// percentage of the space, or a share of what the other columns leave (a
// column of value 2 gets twice what a column of value 1 gets).
struct FOLIUM_API TColumnWidth {
  enum TKind : uint8_t { kPoints, kPercent, kShare };
  TKind Kind = kPoints;
  double Value = 0;
};

// Where a table narrower than its space stands in it.
enum TTablePosition : uint8_t { tpLeft, tpCenter, tpRight };

// Content that cannot be laid out; Tag is that of the innermost row at the
// head of the content (TRenderRow::Tag), -1 when none has one.
class FOLIUM_API ELayoutError : public EFolium {
 public:
  ELayoutError(TErrorCode code, const std::string& message, int32_t tag) : EFolium(code, message), FTag(tag) {}
  ~ELayoutError() override;
  int32_t Tag() const noexcept { return FTag; }

 private:
  int32_t FTag;
};

// The tag of the innermost row with one at the head of atom: a table's first
// body row, the first content of that row's cells, and so on down.
FOLIUM_API int32_t LeadingTag(TRenderAtom& atom);

class FOLIUM_API TRenderTable : public TRenderAtom {
 public:
  // Column widths in points; a negative width, or a total above
  // kMaxTableWidth, is refused with EFolium.
  explicit TRenderTable(std::vector<int32_t> widths, TRenderAtom* parent = nullptr);
  ~TRenderTable() override;

  // Column widths in points for widths given relative to space points:
  // percentages of space, rounded, then the shares of what is left, rounded
  // so that they fill it exactly. EFolium when the points and percentages
  // together are wider than space, when shares get no room, or for a
  // negative, non-finite or zero share.
  static std::vector<int32_t> ResolveWidths(const std::vector<TColumnWidth>& widths, int32_t space);

  // Appends a row of new cells, one per column, and returns it.
  TRenderRow* AddRow();
  // Appends a row made elsewhere (cut off another table's row, say): the
  // table owns it and becomes its table.
  void AddRow(std::unique_ptr<TRenderRow> row);
  // Lists a row that another table owns and keeps as its own: a page put
  // together from rows held elsewhere (a header shared by several pages).
  void ListRow(TRenderRow* row);
  // The last row; a table without rows gets one first.
  TRenderRow* LastRow();
  // The row at Index; "List index out of bounds (%d)" outside the rows.
  TRenderRow* GetRow(int32_t Index) const;
  int32_t GetRowCount() const noexcept { return FRows.Count(); }
  int32_t GetColCount() const noexcept { return static_cast<int32_t>(FColWidths.size()); }
  const std::vector<int32_t>& GetColWidths() const noexcept { return FColWidths; }
  // Cell x of row y, adding rows while y is past the last;
  // "Cell indexes (%d,%d) out of bounds" for a negative index or x past the columns.
  TRenderCell* GetCells(int32_t x, int32_t y);
  bool GetSplitted() const noexcept { return FSplitted; }
  // Rows from source follow the rows the table holds (before its footer row,
  // which must be in place already when the table has one). A piece cut off
  // takes the source along. Measuring the whole table (GetHeight) makes every
  // row, so a table with a source is meant to be cut into pages, not measured.
  void SetRowSource(std::unique_ptr<TRowSource> source) { FSource = std::move(source); }
  // Whether rows are still to come from a source.
  bool HasRowSource() const noexcept { return FSource != nullptr; }
  // The measurer the atoms of this table's tree measure text with, when it is
  // the root (a document's table); not owned. Its continuations keep it.
  TTextMeasurer* GetMeasurer() const noexcept { return FMeasurer; }
  void SetMeasurer(TTextMeasurer* value) noexcept { FMeasurer = value; }

  // The last row joined to row Index by row spans (Index itself when none
  // reaches past it), spans through the rows between counted too. Rows still
  // to come from a source are made as far as a span needs them.
  int32_t RowSpanEnd(int32_t Index);

  // Recalculate on every row.
  void RecalculateAtoms(TRenderWriter& Writer);
  // Stretches the row above the footer so that the table is Y points high.
  void AdjustFooter(int32_t Y);
  // Makes sure body row Index exists in a table with header and footer.
  void ForceRows(int32_t Index);

  int32_t GetHeight() override;
  int32_t HeightUpTo(int32_t Limit) override;
  // Whether a body row other than the first asks for a page break (BreakBefore)
  // inside the first Limit points, or a row's content does.
  bool BreaksWithin(int32_t Limit) override;
  // Recalculate of every row, nested tables included.
  void Recalculate(TRenderWriter& Writer) override;
  // The table's background, then every row's and cell's background, then the
  // content of every cell: a cell's background never covers content drawn
  // before it. The borders come in DrawOutline, after the whole page.
  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  void DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  std::unique_ptr<TRenderAtom> Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) override;

  int32_t Border = 0;             // default line width of every cell edge; negative = none
  int32_t BorderColor = 0;        // colour of every cell edge, 0x00BBGGRR
  TRect Padding{0, 0, 0, 0};      // default padding of every cell side
  bool HasHeader = false;         // row 0 repeats at the top of every piece
  bool HasFooter = false;         // the last row repeats at the bottom of every piece
  bool Clipping = false;          // every cell clips its content to its box
  // The fewest body rows a cut leaves at the foot of a page (Orphans) and
  // carries to the head of the next (Widows), a divided row counting as one
  // on each side, when the table has more than one body row; 1 = any.
  int32_t Orphans = 1;
  int32_t Widows = 1;

 private:
  // Draw for a writer that builds a structure tree: backgrounds as
  // decoration, a page table's body rows as sections and its header and
  // footer as decoration, any other table (unless its Role is kNone) as a
  // table of rows and cells with a header row of header cells; a header row
  // repeated on a continuation, and a footer row before the last piece,
  // are decoration.
  void DrawTagged(TRenderWriter& Writer, int32_t X, int32_t Y);
  std::unique_ptr<TRenderRow> NewRow();
  // The row at Index, told that it belongs to this table. Rows moved to a
  // continuation learn their new table here, when the table first walks them,
  // rather than one by one at the split: that keeps each split as cheap as the
  // rows that stay on the page. A repeated header or footer keeps the newest
  // piece as its table while that piece lives; once it is freed, the next
  // piece to walk the row takes it.
  TRenderRow* Walk(int32_t Index);
  // The height of the row at Index when at most Limit, else above Limit.
  int32_t RowHeightUpTo(int32_t Index, int32_t Limit);
  // Makes the source's next row, placed above the footer, and returns it;
  // nullptr (and the source gone) when the source has none.
  TRenderRow* PullRow();
  // Spans of earlier rows that reach row, now made at Index, cover it.
  void CoverSpans(int32_t Index);
  // Spanned cell cell reaches row (the next row of its span): the cells it
  // covers there are marked, and the row carries its height.
  static void ReachRow(TRenderCell* cell, TRenderRow* row);
  // Turns the row spans of rows First to Last into single rows, for a group
  // taller than the page: each cell stays in its first row.
  void DissolveRowSpans(int32_t First, int32_t Last);

  // Where a table is cut: before row Row, or inside it when Divide (part of
  // it stays on this page).
  struct TCut {
    int32_t Row;
    bool Divide;
  };
  // Whether the rows' and the table's wishes may move the cut before row i.
  bool HasCutWishes(int32_t first, int32_t i);
  // The cut that honours the wishes, from the plain cut before or inside row
  // i (Room points left for it); the plain cut, with a warning, when honouring
  // them would leave nothing on a page that must take something.
  TCut ChooseCut(int32_t first, int32_t last, int32_t i, int32_t Room, TRenderSplitMode mode);
  // The cut moved back over rows that must stay with the row after them: rows
  // kept with the next and rows joined to a later one.
  TCut KeptCut(int32_t first, int32_t last, TCut cut);
  // The cut moved back so that no lone body row stays or moves (Orphans, Widows).
  TCut LoneRowsCut(int32_t first, int32_t last, TCut cut) const;
  // The last row joined to row Index, which moves and splits with it: the
  // end of its row span group.
  int32_t LastJoined(int32_t Index) { return RowSpanEnd(Index); }

  // The header and footer rows once the table has split: every piece lists
  // them among its rows without owning them there, and holds this.
  struct TRepeatedRows;

  TRenderItems FRows;
  std::vector<int32_t> FColWidths;
  std::shared_ptr<TRepeatedRows> FRepeated;  // set on the first split that repeats a row
  TTextMeasurer* FMeasurer = nullptr;
  std::unique_ptr<TRowSource> FSource;  // rows still to come
  bool FSplitted = false;  // header and footer rows are shared with a continuation
  std::vector<TRenderCell*> FOpenSpans;  // row spans that reach past the rows made so far

  friend class TRenderCell;

  friend class TRenderRow;
};

}  // namespace folium

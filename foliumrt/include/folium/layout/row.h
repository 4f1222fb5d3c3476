#pragma once
// One row of a table: one cell per column, as high as its highest cell.

#include <cstdint>
#include <vector>

#include <folium/export.h>
#include <folium/layout/atom.h>
#include <folium/layout/items.h>

namespace folium {

class TRenderCell;
class TRenderTable;

class FOLIUM_API TRenderRow : public TRenderAtom {
 public:
  TRenderRow(int32_t width, TRenderTable* table);
  ~TRenderRow() override;

  // The table; "Invalid class typecast" when the row has none.
  TRenderTable* GetParent() const;
  TRenderCell* GetCell(int32_t Index) const;
  int32_t GetCellCount() const noexcept { return FCells.Count(); }

  int32_t GetHeight() override;
  int32_t HeightUpTo(int32_t Limit) override;
  // Whether a cell asks for a page break inside its first Limit points.
  bool BreaksWithin(int32_t Limit) override;
  void Recalculate(TRenderWriter& Writer) override;
  // Backgrounds of the row and of all its cells first, then the cells'
  // content: no cell's background covers a neighbour's content.
  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  // Whether DrawBackground paints anything.
  bool HasBackground() const;
  // The row's background and its cells' (colour and free drawing), Height high.
  void DrawBackground(TRenderWriter& Writer, int32_t X, int32_t Y, int32_t Height);
  // The cells' links and content, without the row's own links.
  // CellRole (a tagged table's kTD or kTH) makes each cell a structure element.
  void DrawContent(TRenderWriter& Writer, int32_t X, int32_t Y, TTagRole CellRole = TTagRole::kNone);
  void DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  std::unique_ptr<TRenderAtom> Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) override;

  int32_t GetForceHeight() const noexcept { return FForceHeight; }

  // How the row meets page breaks; all off by default. A table honours them
  // when it is cut, as far as the page allows: a row kept together that is
  // taller than a page, or a run of rows kept with each other that fills a
  // page, is cut as without the wish, with a warning.
  bool BreakBefore = false;   // the row starts a new page (unless it starts a piece already)
  bool KeepWithNext = false;  // the row ends on the page where the next row starts
  bool KeepTogether = false;  // the row is not divided between pages
  // The application's number for what the row shows (the JSON reader: the
  // block or table row it was read from), kept by the rows a split makes and
  // named by layout errors (ELayoutError); -1 = none.
  int32_t Tag = -1;

 private:
  // The height of the cells that end here, row spans counted in the last row
  // of their span (the rows above given their own heights first).
  int32_t CellsHeight(bool upTo, int32_t Limit);

  int32_t FForceHeight = 0;  // minimum height; set by pagination to push a footer down
  TRenderItems FCells;
  // With row spans: the row above when both belong to one span, and the
  // joined cells whose span (as far as made) ends in this row.
  TRenderRow* FSpanAbove = nullptr;
  std::vector<TRenderCell*> FSpanEnds;

  friend class TRenderCell;
  friend class TRenderTable;
};

}  // namespace folium

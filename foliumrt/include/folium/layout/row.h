#pragma once
// One row of a table: one cell per column, as high as its highest cell.

#include <cstdint>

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

 private:
  int32_t FForceHeight = 0;  // minimum height; set by pagination to push a footer down
  TRenderItems FCells;

  friend class TRenderTable;
};

}  // namespace folium

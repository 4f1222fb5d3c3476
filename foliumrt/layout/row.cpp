#include <folium/layout/row.h>

#include <algorithm>
#include <string>

#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/layout/writer.h>

#include "layout/early_exit.h"

namespace folium {

TRenderRow::TRenderRow(int32_t width, TRenderTable* table) : TRenderAtom(width, table, kRow) {}

TRenderRow::~TRenderRow() = default;

TRenderTable* TRenderRow::GetParent() const { return AtomAs<TRenderTable>(FParent); }

TRenderCell* TRenderRow::GetCell(int32_t Index) const {
  if (Index < 0 || Index >= FCells.Count())
    throw EFolium(TErrorCode::kInvalidArgument,
                  "List index out of bounds (" + std::to_string(Index) + "): no cell " + std::to_string(Index) +
                      " in a row of " + std::to_string(FCells.Count()) +
                      (FCells.Empty() ? " cells (its table was made without columns)" : " cells"));
  return ItemAs<TRenderCell>(FCells, Index);
}

int32_t TRenderRow::GetHeight() {
  int32_t h = 0;
  for (int32_t k = 0; k < FCells.Count(); ++k) h = std::max(h, FCells[k]->GetHeight());
  return std::max(h, FForceHeight);
}

int32_t TRenderRow::HeightUpTo(int32_t Limit) {
  if (!LayoutEarlyExit()) return GetHeight();
  int32_t h = 0;
  for (int32_t k = 0; k < FCells.Count() && h <= Limit; ++k) h = std::max(h, FCells[k]->HeightUpTo(Limit));
  return std::max(h, FForceHeight);
}

void TRenderRow::Recalculate(TRenderWriter& Writer) {
  for (int32_t k = 0; k < FCells.Count(); ++k) FCells[k]->Recalculate(Writer);
}

bool TRenderRow::HasBackground() const {
  if (FillsBackground()) return true;
  for (int32_t k = 0; k < FCells.Count(); ++k)
    if (static_cast<const TRenderCell*>(FCells[k])->HasBackground()) return true;
  return false;
}

void TRenderRow::DrawBackground(TRenderWriter& Writer, int32_t X, int32_t Y, int32_t Height) {
  if (FillsBackground()) Writer.FillRect(X, Y, FWidth, Height, BgColor);
  int32_t x = X;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    if (cell->HasBackground()) cell->DrawBackground(Writer, x, Y, Height);
    x += cell->FWidth;
  }
}

void TRenderRow::DrawContent(TRenderWriter& Writer, int32_t X, int32_t Y, TTagRole CellRole) {
  int32_t x = X;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    if (CellRole != TTagRole::kNone) {
      Writer.BeginTag(CellRole, cell, cell->IsContinued());
      cell->DrawContent(Writer, x, Y);
      Writer.EndTag();
      x += cell->FWidth;
      continue;
    }
    cell->DrawContent(Writer, x, Y);
    x += cell->FWidth;
  }
}

void TRenderRow::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  if (HasBackground()) DrawBackground(Writer, X, Y, GetHeight());
  DrawContent(Writer, X, Y);
}

void TRenderRow::DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) {
  int32_t x = X;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    TRenderAtom* cell = FCells[k];
    cell->DrawOutline(Writer, x, Y);
    x += cell->FWidth;
  }
}

std::unique_ptr<TRenderAtom> TRenderRow::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  if (HeightUpTo(Y) <= Y) return nullptr;
  int32_t h = 0;
  int32_t hh = 0;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    TRenderAtom* cell = FCells[k];
    hh = cell->HeightUpTo(Y);
    if (hh > Y) {
      cell->Split(Y, splitTest, hh);
      // A cell that must be divided but can leave nothing here moves the whole row on.
      if (hh == 0 && mode != splitForced) return nullptr;
    }
    h = std::max(h, hh);
  }
  if (mode == splitTest) {
    SplitHeight = h;
    return nullptr;
  }
  if (mode == splitForced && hh > 0) mode = splitRegular;
  std::unique_ptr<TRenderRow> continuation = GetParent()->NewRow();
  continuation->BgColor = BgColor;
  continuation->Role = Role;
  continuation->FContinued = true;
  bool divided = false;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    std::unique_ptr<TRenderAtom> rest = FCells[k]->Split(Y, mode, SplitHeight);
    if (!rest) continue;
    AtomAs<TRenderCell>(rest.get());
    rest->FParent = continuation.get();
    continuation->FCells.SetItems(k, TAtomPtr(std::move(rest)));
    divided = true;
  }
  if (!divided) return nullptr;
  return continuation;
}

}  // namespace folium

/*
 * Measures, draws and divides one table row, whose cells stand in column order. A cell covered by
 * a joined one keeps its place in the list and points to the cell that owns the area; drawing
 * skips it but still adds its width, so later cells keep their positions. The row's height comes
 * from its single-row cells, from what joined cells ending here still need, and from a forced
 * minimum. Division tries the cells first, then splits them and collects the remainders in a new
 * row of the same table.
 */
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

// With upTo set, measuring stops once the height passes Limit, as the caller then needs to know
// only that the row does not fit. Such a result may be less than the full height.
int32_t TRenderRow::CellsHeight(bool upTo, int32_t Limit) {
  int32_t h = 0;
  for (int32_t k = 0; k < FCells.Count() && (!upTo || h <= Limit); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    // Covered cells add no height, and a cell joined over several rows is counted in the row where
    // it ends, through FSpanEnds.
    if (cell->FCoveredBy != nullptr || cell->FRowSpan != 1) continue;
    h = std::max(h, upTo ? cell->HeightUpTo(Limit) : cell->GetHeight());
  }
  // A joined cell asks of its last row what the rows above leave.
  for (TRenderCell* cell : FSpanEnds) {
    int32_t need = cell->GetHeight();
    const TRenderRow* top = cell->GetParent();
    // Walks up to the row that owns the cell, taking off each height: a joined cell of 100 points
    // above whose last row stand rows of 30 and 30 asks 40 here. A negative remainder has no
    // effect on the maximum.
    for (TRenderRow* r = this; r != top && r->FSpanAbove != nullptr;) {
      r = r->FSpanAbove;
      need -= r->GetHeight();
    }
    h = std::max(h, need);
  }
  return h;
}

// The forced height is a minimum: taller contents still stretch the row.
int32_t TRenderRow::GetHeight() { return std::max(CellsHeight(false, 0), FForceHeight); }

int32_t TRenderRow::HeightUpTo(int32_t Limit) {
  if (!LayoutEarlyExit()) return GetHeight();
  return std::max(CellsHeight(true, Limit), FForceHeight);
}

// One cell with a break inside is enough to divide the row, even when its whole height would fit.
bool TRenderRow::BreaksWithin(int32_t Limit) {
  for (int32_t k = 0; k < FCells.Count(); ++k)
    if (FCells[k]->BreaksWithin(Limit)) return true;
  return false;
}

void TRenderRow::Recalculate(TRenderWriter& Writer) {
  for (int32_t k = 0; k < FCells.Count(); ++k) FCells[k]->Recalculate(Writer);
}

bool TRenderRow::HasBackground() const {
  if (FillsBackground()) return true;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    const auto* cell = static_cast<const TRenderCell*>(FCells[k]);
    // Covered cells are passed over because their area is painted by the cell that owns it.
    if (cell->FCoveredBy == nullptr && cell->HasBackground()) return true;
  }
  return false;
}

void TRenderRow::DrawBackground(TRenderWriter& Writer, int32_t X, int32_t Y, int32_t Height) {
  bool joinedFromAbove = false;
  for (int32_t k = 0; k < FCells.Count() && !joinedFromAbove; ++k) {
    const auto* cell = static_cast<const TRenderCell*>(FCells[k]);
    // Only an owner in another row counts. A cell covered by a neighbour in this row does not
    // interrupt the row's colour.
    joinedFromAbove = cell->FCoveredBy != nullptr && cell->FCoveredBy->FParent != this;
  }
  if (FillsBackground() && !joinedFromAbove) {
    Writer.FillRect(X, Y, FWidth, Height, BgColor);
  } else if (FillsBackground()) {
    // Beside the cells joined from a row above: the row's colour stops at them.
    int32_t from = 0;
    int32_t x = 0;
    // Goes one step past the last cell to close the final stretch. With widths 50, 30 and 40 and
    // the middle cell joined from above, it fills 0 to 50, then 80 to 120.
    for (int32_t k = 0; k <= FCells.Count(); ++k) {
      const auto* cell = k < FCells.Count() ? static_cast<const TRenderCell*>(FCells[k]) : nullptr;
      const bool under = cell != nullptr && cell->FCoveredBy != nullptr && cell->FCoveredBy->FParent != this;
      if (cell == nullptr || under) {
        if (x > from) Writer.FillRect(X + from, Y, x - from, Height, BgColor);
        if (cell != nullptr) from = x + cell->FWidth;
      }
      if (cell != nullptr) x += cell->FWidth;
    }
  }
  int32_t x = X;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    // The row's colour goes down a cell that joins the rows below with it.
    if (cell->FRowSpan != 1 && cell->FCoveredBy == nullptr && FillsBackground()) {
      // With a joined area of 90 points and a row of 30, the 60 below get the row's colour. This
      // comes before the cell's own background, which must lie on top.
      const int32_t below = cell->AreaHeight() - Height;
      if (below > 0) Writer.FillRect(x, Y + Height, cell->FWidth, below, BgColor);
    }
    if (cell->FCoveredBy == nullptr && cell->HasBackground())
      cell->DrawBackground(Writer, x, Y, cell->FRowSpan != 1 ? cell->AreaHeight() : Height);
    x += cell->FWidth;
  }
}

void TRenderRow::DrawContent(TRenderWriter& Writer, int32_t X, int32_t Y, TTagRole CellRole) {
  int32_t x = X;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    if (cell->FCoveredBy != nullptr) {
      x += cell->FWidth;
      continue;
    }
    // A cell of a table that is no grid (a list's label or body) may have a role of its own.
    const TTagRole role = CellRole != TTagRole::kNone || !Writer.Tagging || cell->Role == TTagRole::kAuto
                              ? CellRole
                              : cell->Role;
    // The role from the table wins over the cell's own. With neither, the content is drawn below
    // without an element; with one, each BeginTag needs its EndTag before the next cell.
    if (role != TTagRole::kNone) {
      Writer.BeginTag(role, cell, cell->IsContinued());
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
  // The background goes before the content, which it would otherwise cover. The height is measured
  // here only when there is something to paint.
  if (HasBackground()) DrawBackground(Writer, X, Y, GetHeight());
  DrawContent(Writer, X, Y);
}

void TRenderRow::DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) {
  int32_t x = X;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    if (cell->FCoveredBy == nullptr) cell->DrawOutline(Writer, x, Y);
    x += cell->FWidth;
  }
}

// Divides the row at height Y and returns what moves on. Null means that the row stays whole, that
// mode was splitTest, or that no cell gave a remainder.
std::unique_ptr<TRenderAtom> TRenderRow::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  if (HeightUpTo(Y) <= Y && !BreaksWithin(Y)) return nullptr;
  int32_t h = 0;
  int32_t hh = 0;
  // This pass only tests, leaving the cells unchanged, because a refusal by a later cell must not
  // find earlier ones already divided.
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    if (cell->FCoveredBy != nullptr) continue;
    hh = cell->HeightUpTo(Y);
    if (hh > Y || cell->BreaksWithin(Y)) {
      // In test mode the cell reports through hh how much of it can stay above Y; 0 means nothing
      // can.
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
  // The table makes the new row, so its cells match the columns here index by index.
  std::unique_ptr<TRenderRow> continuation = GetParent()->NewRow();
  continuation->BgColor = BgColor;
  continuation->Tag = Tag;
  continuation->KeepTogether = KeepTogether;
  continuation->KeepWithNext = KeepWithNext;
  continuation->Role = Role;
  continuation->FContinued = true;
  bool divided = false;
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    std::unique_ptr<TRenderAtom> rest = FCells[k]->Split(Y, mode, SplitHeight);
    // A cell without a remainder leaves the new row's own cell at this index, so the columns still
    // line up.
    if (!rest) continue;
    AtomAs<TRenderCell>(rest.get());
    // The remainder must point to its new row before that row takes ownership of it.
    rest->FParent = continuation.get();
    continuation->FCells.SetItems(k, TAtomPtr(std::move(rest)));
    divided = true;
  }
  // Without any remainder the new row is discarded on return, and the caller sees an undivided
  // row.
  if (!divided) return nullptr;
  // Cells joined across columns stay joined in the continuation.
  for (int32_t k = 0; k < FCells.Count(); ++k) {
    auto* cell = static_cast<TRenderCell*>(FCells[k]);
    TRenderCell* next = continuation->GetCell(k);
    // The owner carries the width of the whole join and the cells it covers have none: for a join
    // of two columns of 40, the widths become 80 and 0.
    if (cell->FColSpan != 1) {
      next->FWidth = cell->FWidth;
      next->FColSpan = cell->FColSpan;
    } else if (cell->FCoveredBy != nullptr) {
      next->FWidth = 0;
      int32_t owner = k;
      while (owner > 0 && FCells[owner] != cell->FCoveredBy) --owner;
      // The pointer must lead to a cell of the new row, so the owner is found by its index here
      // and looked up there.
      next->FCoveredBy = continuation->GetCell(owner);
    }
  }
  return continuation;
}

}  // namespace folium

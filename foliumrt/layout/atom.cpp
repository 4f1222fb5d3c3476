/*
 * Supplies the base behaviour of a node in the layout tree: a stored height, no splitting, and
 * drawing that emits nothing but links. What a node lacks it finds by climbing FParent: the text
 * measurer at the root, the page number and background colour at the nearest ancestor that has
 * one. The early-exit switch for layout is kept here too, one value per thread.
 */
#include <folium/layout/atom.h>

#include <folium/fonts/font_manager.h>
#include <folium/fonts/measurer.h>
#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/layout/writer.h>

#include "layout/early_exit.h"

namespace folium {

namespace {
// Starts as true in each thread, and setting it in one thread leaves the others unchanged.
thread_local bool gEarlyExit = true;
}  // namespace

void SetLayoutEarlyExit(bool value) noexcept { gEarlyExit = value; }
bool LayoutEarlyExit() noexcept { return gEarlyExit; }

TRenderWriter::~TRenderWriter() = default;

TRenderAtom::TRenderAtom(int32_t width, TRenderAtom* parent) noexcept : FParent(parent), FWidth(width) {}

TRenderAtom::TRenderAtom(int32_t width, TRenderAtom* parent, TKind kind) noexcept
    : FParent(parent), FWidth(width), FKind(kind) {}

TRenderAtom::~TRenderAtom() = default;

int32_t TRenderAtom::GetHeight() { return FHeight; }

int32_t TRenderAtom::XWidth() { return FWidth * 100; }

void TRenderAtom::Recalculate(TRenderWriter& /*Writer*/) {}

void TRenderAtom::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) { DrawLinks(Writer, X, Y); }

void TRenderAtom::DrawOutline(TRenderWriter& /*Writer*/, int32_t /*X*/, int32_t /*Y*/) {}

// Nothing can be split off here, yet SplitHeight is still written so that the caller does not read
// a stale value.
std::unique_ptr<TRenderAtom> TRenderAtom::Split(int32_t /*Y*/, TRenderSplitMode /*mode*/, int32_t& SplitHeight) {
  SplitHeight = 0;
  return nullptr;
}

int32_t TRenderAtom::HeightUpTo(int32_t /*Limit*/) { return GetHeight(); }

bool TRenderAtom::BreaksWithin(int32_t /*Limit*/) { return false; }

void TRenderAtom::Warn(std::string message) const { Measurer().Fonts().AddWarning(std::move(message)); }

void TRenderAtom::DrawLinks(TRenderWriter& Writer, int32_t X, int32_t Y) {
  // The area spans the full box: X 10, Y 20, width 100 and height 30 give (10, 20, 110, 50).
  if (!LinkTarget.empty()) Writer.SetLink(LinkTarget, TRect{X, Y, X + FWidth, Y + GetHeight()});
  if (!LinkName.empty()) Writer.ResolveLink(LinkName, X, Y, this);
}

TRenderCell* TRenderAtom::GetCell() const noexcept {
  // The cast is valid only while FInCell is set solely for nodes whose FParent is a TRenderCell.
  return FInCell ? static_cast<TRenderCell*>(FParent) : nullptr;
}

TTextMeasurer& TRenderAtom::Measurer() const {
  const TRenderAtom* atom = this;
  while (atom->FParent != nullptr) atom = atom->FParent;
  // Only a table at the root can supply a measurer, so a node not yet attached to one measures
  // with the default.
  if (atom->Kind() == kTable) {
    if (TTextMeasurer* measurer = static_cast<const TRenderTable*>(atom)->GetMeasurer()) return *measurer;
  }
  return DefaultMeasurer();
}

// Zero means unset, and is also the result when no node up to the root has a number.
int32_t TRenderAtom::GetPageNumber() const noexcept {
  const TRenderAtom* atom = this;
  while (atom->FPageNumber == 0 && atom->FParent != nullptr) atom = atom->FParent;
  return atom->FPageNumber;
}

// The search skips this node's own BgColor. Negative means no colour, so 0 counts as one and ends
// the climb.
int32_t TRenderAtom::ParentColor() const noexcept {
  const TRenderAtom* atom = FParent;
  while (atom != nullptr && atom->BgColor < 0) atom = atom->FParent;
  return atom != nullptr ? atom->BgColor : -1;
}

}  // namespace folium

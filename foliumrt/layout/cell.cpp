/*
 * Holds a cell's positioned atoms and its optional free drawing, and fills, measures, draws and
 * splits them. Text, items and leaders join the last sequence, or pass through a leading table to
 * the first cell of its last row; further paragraphs are rows of such a nested table. Padding is
 * resolved through the parent row and table, so the cell must sit in a table before it is
 * measured, drawn or split. A column or row span has to be set while the cell is still empty.
 * Splitting moves the remainder of a single atom into a new continuation cell.
 */
#include <folium/layout/cell.h>

#include <algorithm>
#include <string>

#include <folium/core/exception.h>

#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/layout/writer.h>

#include "layout/early_exit.h"

namespace folium {

TRenderCell::TRenderCell(int32_t width, TRenderRow* row) : TRenderAtom(width, row, kCell) {}

TRenderCell::~TRenderCell() {
  // Content first, then the recording (closing it hands the picture to the
  // metafile), then the metafile it recorded into.
  FAtoms.Clear();
  FMetaCanvas.reset();
  FMetaFile.reset();
}

TRenderRow* TRenderCell::GetParent() const { return AtomAs<TRenderRow>(FParent); }

TRenderTable* TRenderCell::Table() const { return GetParent()->GetParent(); }

// A negative side means that the table's value applies, and each side is resolved alone: Left -1
// and Top 0 in a table padded 5 all round give Left 5 and Top 0.
TRect TRenderCell::GetPadding() const {
  TRect result = Padding;
  // Table(), walked inline: measuring asks every cell's padding many times.
  const TRenderAtom* row = FParent;
  const TRenderAtom* owner = row != nullptr && row->Kind() == kRow ? row->GetParent() : nullptr;
  // A cell made without a row, as Split makes its continuation, throws here until it is put in a
  // row of a table.
  if (owner == nullptr || owner->Kind() != kTable) throw EInvalidCast();
  const TRect& table = static_cast<const TRenderTable*>(owner)->Padding;
  if (result.Left < 0) result.Left = table.Left;
  if (result.Top < 0) result.Top = table.Top;
  if (result.Right < 0) result.Right = table.Right;
  if (result.Bottom < 0) result.Bottom = table.Bottom;
  return result;
}

// Can be negative: a width of 10 with 6 of padding on both sides gives -2, so callers clamp what
// they derive from it.
int32_t TRenderCell::InternalWidth() const {
  const TRect padding = GetPadding();
  return FWidth - padding.Left - padding.Right;
}

// X and Y count from the corner inside the padding, not from the cell's edge. The cell takes
// ownership; the returned pointer is only borrowed.
TRenderAtom* TRenderCell::AddItem(int32_t X, int32_t Y, std::unique_ptr<TRenderAtom> Item) {
  TRenderAtom* item = Item.get();
  item->FX = X;
  item->FY = Y;
  item->FParent = this;
  item->FInCell = true;
  FAtoms.Add(std::move(Item));
  return item;
}

void TRenderCell::AddText(std::u16string_view text, const TFont& font, TRenderTextAlign align,
                          const std::string& link) {
  // Text that joins an existing sequence keeps that sequence's alignment; align matters only when
  // a new sequence is made.
  if (!FAtoms.Empty()) {
    if (auto* sequence = AtomIf<TRenderSequence>(FAtoms.Last())) {
      sequence->AddText(text, &font, link);
      return;
    }
    // ParagraphTable puts its table first, so this lookup carries the text on into the newest
    // paragraph, recursing through the cell in column 0.
    if (auto* table = AtomIf<TRenderTable>(FAtoms.First())) {
      table->LastRow()->GetCell(0)->AddText(text, font, align, link);
      return;
    }
  }
  // In the cell before its text, so that the text is measured with the
  // measurer of the document the cell belongs to.
  auto* sequence =
      static_cast<TRenderSequence*>(AddItem(0, 0, std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr, align)));
  try {
    sequence->AddText(text, &font, link);
  } catch (...) {
    // The new sequence is still the last atom. Left behind empty, it would count as content, and
    // SetSpan would then refuse the cell.
    FAtoms.ExtractLast();
    throw;
  }
}

// Finds its place as AddText does, but a sequence made here is justified, there being no alignment
// to pass.
TRenderAtom* TRenderCell::AddTextItem(std::unique_ptr<TRenderAtom> item) {
  if (!FAtoms.Empty()) {
    if (auto* sequence = AtomIf<TRenderSequence>(FAtoms.Last())) return sequence->AddItem(std::move(item));
    if (auto* table = AtomIf<TRenderTable>(FAtoms.First()))
      return table->LastRow()->GetCell(0)->AddTextItem(std::move(item));
  }
  auto* sequence = static_cast<TRenderSequence*>(
      AddItem(0, 0, std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr, rtaJustify)));
  return sequence->AddItem(std::move(item));
}

TRenderTable* TRenderCell::AddTable(const std::vector<TColumnWidth>& widths, TTablePosition position) {
  const int32_t space = InternalWidth();
  auto table = std::make_unique<TRenderTable>(TRenderTable::ResolveWidths(widths, space));
  // A table wider than the cell gets no room and starts at the left edge instead of a negative x.
  // With 101 points of space and a table of 50, room is 51 and a centred table starts at 25.
  const int32_t room = std::max(0, space - table->FWidth);
  // An odd point left over goes to the right.
  const int32_t x = position == tpCenter ? room / 2 : position == tpRight ? room : 0;
  return static_cast<TRenderTable*>(AddItem(x, 0, std::move(table)));
}

TRenderLeader* TRenderCell::AddLeader(TLeaderStyle style, const TFont& font) {
  if (!FAtoms.Empty()) {
    if (auto* sequence = AtomIf<TRenderSequence>(FAtoms.Last())) return sequence->AddLeader(style, font);
    if (auto* table = AtomIf<TRenderTable>(FAtoms.First())) return table->LastRow()->GetCell(0)->AddLeader(style, font);
  }
  auto* sequence =
      static_cast<TRenderSequence*>(AddItem(0, 0, std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr)));
  return sequence->AddLeader(style, font);
}

TRenderCell* TRenderCell::AddParagraph() { return ParagraphTable()->AddRow()->GetCell(0); }

void TRenderCell::SetParagraphSource(std::unique_ptr<TRowSource> source) {
  ParagraphTable()->SetRowSource(std::move(source));
}

// Marks the whole last sequence. After AddParagraph the last atom here is a table, so the level
// must be set on the paragraph's own cell; on this one it throws.
void TRenderCell::SetHeading(int32_t Level) {
  if (Level < 0 || Level > 6)
    throw EFolium(TErrorCode::kInvalidArgument,
                  "A heading level is 1 to 6 (0: none), not " + std::to_string(Level));
  auto* sequence = FAtoms.Empty() ? nullptr : AtomIf<TRenderSequence>(FAtoms.Last());
  if (sequence == nullptr) throw EFolium(TErrorCode::kMisuse, "A heading needs its text: add the text to the cell first");
  // Relies on the heading roles being consecutive: level 3 is kH1 + 2. Level 0 goes back to kAuto,
  // which leaves the choice to DrawAtoms.
  sequence->Role = Level == 0 ? TTagRole::kAuto : static_cast<TTagRole>(static_cast<int32_t>(TTagRole::kH1) + Level - 1);
}

// Reuses a table that is already the first atom; otherwise wraps what the cell holds in a new
// table of one column.
TRenderTable* TRenderCell::ParagraphTable() {
  if (!FAtoms.Empty()) {
    if (auto* table = AtomIf<TRenderTable>(FAtoms.First())) return table;
  }
  // Padding wider than the cell leaves no room: the paragraphs get none.
  auto paragraphs = std::make_unique<TRenderTable>(std::vector<int32_t>{std::max(0, InternalWidth())}, this);
  paragraphs->Border = -1;
  paragraphs->Role = TTagRole::kNone;  // a container: its paragraphs are the cell's
  if (!FAtoms.Empty()) {
    // The content so far becomes the first paragraph, with the cell's padding and indent.
    TRenderCell* first = paragraphs->GetCells(0, 0);
    while (!FAtoms.Empty()) {
      // Taking from the front keeps the atoms in their drawing order, and their offsets are read
      // before ownership moves on.
      TAtomPtr atom = FAtoms.Extract(0);
      const int32_t x = atom->FX;
      const int32_t y = atom->FY;
      first->AddItem(x, y, std::unique_ptr<TRenderAtom>(atom.release()));
    }
    first->Indent = Indent;
    first->Padding = Padding;
    first->LineHeight = LineHeight;
    Indent = 0;
    // With -1 on all sides this cell falls back to its table's padding, so the explicit values now
    // belong to the first paragraph alone.
    Padding = TRect{-1, -1, -1, -1};
  }
  return static_cast<TRenderTable*>(AddItem(0, 0, std::move(paragraphs)));
}

// Every check comes before the first change, so a refused span leaves the cell and its neighbours
// as they were.
void TRenderCell::SetSpan(int32_t colSpan, int32_t rowSpan) {
  TRenderRow* row = GetParent();
  TRenderTable* table = row->GetParent();
  const auto refuse = [](const std::string& why) {
    throw EFolium(TErrorCode::kInvalidArgument, "Invalid cell span: " + why);
  };
  if (colSpan < 1 || rowSpan < 1) refuse("a span counts at least one column and one row");
  if (FCoveredBy != nullptr) refuse("the cell is covered by another cell's span");
  if (FColSpan != 1 || FRowSpan != 1) refuse("the cell spans already");
  // Content takes its width from the cell when it is added: Canvas copies FWidth and
  // ParagraphTable uses InternalWidth. Widening the cell afterwards would leave both at the old
  // width.
  if (!FAtoms.Empty() || FMetaFile) refuse("set the span before the cell gets content");
  int32_t column = 0;
  while (column < row->FCells.Count() && row->FCells[column] != this) ++column;
  // Also catches a cell not found in its row, as column then equals the count. In a row of 4,
  // column 2 with a span of 3 would need 5 columns and is refused.
  if (column + colSpan > row->FCells.Count())
    refuse("the cell in column " + std::to_string(column) + " cannot join " + std::to_string(colSpan) +
           " columns in a row of " + std::to_string(row->FCells.Count()));
  for (int32_t k = column + 1; k < column + colSpan; ++k)
    if (row->GetCell(k)->FCoveredBy != nullptr || row->GetCell(k)->FColSpan != 1 || row->GetCell(k)->FRowSpan != 1)
      refuse("column " + std::to_string(k) + " is joined to another cell already");
  // The row's index, looked for from the end: rows are mostly filled as they are added.
  int32_t index = table->FRows.Count() - 1;
  while (index >= 0 && table->FRows[index] != row) --index;
  // A row outside its table passes with a row span of 1: index is -1, and the loop over the rows
  // below runs from 0 to less than 0.
  if (rowSpan > 1 && index < 0) refuse("the cell's row is not in its table");
  // Only rows that exist already can be checked; a span may reach beyond the table's present end.
  for (int32_t i = index + 1; i < index + rowSpan && i < table->FRows.Count(); ++i)
    for (int32_t k = column; k < column + colSpan; ++k) {
      const TRenderCell* below = table->GetRow(i)->GetCell(k);
      if (below->FCoveredBy != nullptr || below->FColSpan != 1 || below->FRowSpan != 1)
        refuse("row " + std::to_string(i) + ", column " + std::to_string(k) + " is joined to another cell already");
      if (!below->FAtoms.Empty()) refuse("row " + std::to_string(i) + ", column " + std::to_string(k) + " has content");
    }
  FColSpan = colSpan;
  FRowSpan = rowSpan;
  for (int32_t k = column + 1; k < column + colSpan; ++k) {
    TRenderCell* covered = row->GetCell(k);
    // The widths move to the spanning cell, so the row's total stays the same: 100, 50 and 50
    // become 200, 0 and 0.
    FWidth += covered->FWidth;
    covered->FWidth = 0;
    covered->FCoveredBy = this;
  }
  if (rowSpan == 1) return;
  FSpanLast = row;
  row->FSpanEnds.push_back(this);
  for (int32_t i = index + 1; i < index + rowSpan && i < table->FRows.Count(); ++i)
    TRenderTable::ReachRow(this, table->Walk(i));
  // Fewer rows exist than the span asks for, so the table keeps the cell among its open spans.
  if (FRowsReached < FRowSpan) table->FOpenSpans.push_back(this);
}

// Adds up the rows from the last one reached back to the cell's own, following FSpanAbove: rows of
// 20, 30 and 25 give 75.
int32_t TRenderCell::AreaHeight() {
  TRenderRow* row = GetParent();
  if (FRowSpan == 1 || FSpanLast == nullptr) return row->GetHeight();
  int32_t h = 0;
  for (TRenderRow* r = FSpanLast; r != nullptr; r = r == row ? nullptr : r->FSpanAbove) h += r->GetHeight();
  return h;
}

// The recording is created on first use and shared by later calls. Once DrawBackground has closed
// it the metafile remains, so this returns null.
TMetafileCanvas* TRenderCell::Canvas() {
  if (!FMetaFile) {
    FMetaFile = std::make_unique<TMetafile>();
    // The reference screen's pixels become points: the picture is drawn into a
    // rectangle as wide as the cell and as high as the metafile reports.
    FMetaFile->SetWidth(FWidth);
    FMetaFile->SetHeight(10000);
    FMetaCanvas = std::make_unique<TMetafileCanvas>(*FMetaFile);
  }
  return FMetaCanvas.get();
}

// Takes the lowest bottom edge, not a sum, since atoms may lie side by side or overlap: heights 30
// at 0 and 20 at 25 give 45, plus padding. An empty cell is as high as its padding.
int32_t TRenderCell::GetHeight() {
  int32_t h = 0;
  for (int32_t k = 0; k < FAtoms.Count(); ++k) {
    TRenderAtom* atom = FAtoms[k];
    h = std::max(h, atom->GetHeight() + atom->FY);
  }
  const TRect padding = GetPadding();
  return h + padding.Top + padding.Bottom;
}

// A result above Limit says only that the cell does not fit, as the walk may have stopped early;
// don't use it as the height.
int32_t TRenderCell::HeightUpTo(int32_t Limit) {
  if (!LayoutEarlyExit()) return GetHeight();
  const TRect padding = GetPadding();
  const int32_t vertical = padding.Top + padding.Bottom;
  int32_t h = 0;
  for (int32_t k = 0; k < FAtoms.Count(); ++k) {
    TRenderAtom* atom = FAtoms[k];
    // The atom gets the room left to it: a Limit of 100 with 8 of padding and an offset of 10
    // leaves 82.
    h = std::max(h, atom->HeightUpTo(Limit - vertical - atom->FY) + atom->FY);
    if (h + vertical > Limit) break;
  }
  return h + vertical;
}

bool TRenderCell::BreaksWithin(int32_t Limit) {
  // Only content that Split can divide: one atom at the top of the cell.
  if (FAtoms.Count() != 1 || FAtoms[0]->FY != 0) return false;
  const TRect padding = GetPadding();
  return FAtoms[0]->BreaksWithin(Limit - padding.Top - padding.Bottom);
}

void TRenderCell::Recalculate(TRenderWriter& Writer) {
  for (int32_t k = 0; k < FAtoms.Count(); ++k) FAtoms[k]->Recalculate(Writer);
}

int32_t TRenderCell::ContentTop(int32_t Y, const TRect& padding) {
  int32_t y0 = Y + padding.Top;
  if (VerticalAlign != rvaTop) {
    // GetHeight includes the padding, so d is the free space alone: an area of 100 and a cell of
    // 41 leave 59, which moves centred content down 29 and bottom content 59. Content taller than
    // the area stays at the top.
    const int32_t d = AreaHeight() - GetHeight();
    if (d > 0) y0 += VerticalAlign == rvaCenter ? d / 2 : d;
  }
  return y0;
}

void TRenderCell::DrawFreeDrawing(TRenderWriter& Writer, int32_t X, int32_t Y) {
  if (FMetaFile) Writer.DrawImage(X, Y, FWidth, FMetaFile->GetHeight(), *FMetaFile, false);
}

bool TRenderCell::HasBackground() const {
  return FMetaFile || FillsBackground();
}

void TRenderCell::DrawBackground(TRenderWriter& Writer, int32_t X, int32_t Y, int32_t RowHeight) {
  // The first drawing ends the recording: from here on the picture is fixed.
  FMetaCanvas.reset();
  if (FillsBackground()) Writer.FillRect(X, Y, FWidth, RowHeight, BgColor);
  DrawFreeDrawing(Writer, X, Y);
}

// A caller that pairs this with DrawBackground must draw the background first, or the fill covers
// the text.
void TRenderCell::DrawContent(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  DrawAtoms(Writer, X, Y);
}

void TRenderCell::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  DrawLinks(Writer, X, Y);
  // The height is worked out only when there is something to paint; the 0 is never used for a
  // fill.
  DrawBackground(Writer, X, Y, HasBackground() ? AreaHeight() : 0);
  DrawAtoms(Writer, X, Y);
}

void TRenderCell::DrawAtoms(TRenderWriter& Writer, int32_t X, int32_t Y) {
  if (FAtoms.Empty()) return;
  const TRect padding = GetPadding();
  const bool clipping = Table()->Clipping;
  // The clip covers all rows of a span, not just the cell's own row.
  if (clipping) Writer.SetClip(X, Y, FWidth, AreaHeight());
  const int32_t x0 = X + padding.Left;
  const int32_t y0 = ContentTop(Y, padding);
  for (int32_t k = 0; k < FAtoms.Count(); ++k) {
    TRenderAtom* atom = FAtoms[k];
    // Tables and pictures tag themselves; a text sequence is a paragraph, or
    // an entry of a table of contents, unless its Role says otherwise (a
    // heading level, or none).
    const TTagRole role = !Writer.Tagging || atom->Kind() != kSequence ? TTagRole::kNone
                          : atom->Role != TTagRole::kAuto            ? atom->Role
                          : static_cast<const TRenderSequence*>(atom)->IsContentsLine() ? TTagRole::kTOCI
                                                                                         : TTagRole::kP;
    if (role != TTagRole::kNone) Writer.BeginTag(role, atom, atom->IsContinued());
    atom->Draw(Writer, x0 + atom->FX, y0 + atom->FY);
    if (role != TTagRole::kNone) Writer.EndTag();
  }
  if (clipping) Writer.RemoveClip();
}

// Must find the same origin as DrawAtoms, or the outline would drift from the content.
void TRenderCell::DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) {
  if (FAtoms.Empty()) return;
  const TRect padding = GetPadding();
  const int32_t x0 = X + padding.Left;
  const int32_t y0 = ContentTop(Y, padding);
  for (int32_t k = 0; k < FAtoms.Count(); ++k) {
    TRenderAtom* atom = FAtoms[k];
    atom->DrawOutline(Writer, x0 + atom->FX, y0 + atom->FY);
  }
}

std::unique_ptr<TRenderAtom> TRenderCell::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  const TRect padding = GetPadding();
  const int32_t vertical = padding.Top + padding.Bottom;
  // A cell that fits in Y is still cut when its content has a break inside. Several atoms, or one
  // below the top, are never divided.
  if (vertical >= Y || (HeightUpTo(Y) <= Y && !BreaksWithin(Y)) || FAtoms.Count() != 1 || FAtoms[0]->FY != 0)
    return nullptr;
  TRenderAtom* atom = FAtoms[0];
  std::unique_ptr<TRenderAtom> rest = atom->Split(Y - vertical, mode, SplitHeight);
  if (mode == splitTest) {
    // The test reports the cut with padding included: for Y 100 and padding 10 the atom is asked
    // for 90, and its answer of 80 becomes 90. Zero stays zero, meaning no cut.
    if (SplitHeight != 0) SplitHeight += vertical;
    return nullptr;
  }
  if (!rest) return nullptr;
  // Has no row yet: the caller must place it in one before asking for its padding or height.
  auto continuation = std::make_unique<TRenderCell>(FWidth, nullptr);
  continuation->FColSpan = FColSpan;
  continuation->BgColor = BgColor;
  continuation->Padding = Padding;
  continuation->LineHeight = LineHeight;
  continuation->Role = Role;
  continuation->FContinued = true;
  continuation->AddItem(atom->FX, 0, std::move(rest));
  // From now on ContentTop adds no offset to the part that stays.
  VerticalAlign = rvaTop;
  return continuation;
}

}  // namespace folium

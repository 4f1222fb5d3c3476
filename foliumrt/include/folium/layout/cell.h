#pragma once
// The container applications build content in: a document section, a table
// cell or a paragraph. A cell holds atoms at positions inside its content box,
// has per-side padding that falls back to its table's, per-side borders that its
// table draws, a first-line indent, a vertical alignment inside its row and an
// optional free drawing recorded as a metafile.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/core/types.h>
#include <folium/export.h>
#include <folium/layout/atom.h>
#include <folium/layout/items.h>
#include <folium/layout/table.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>

namespace folium {

class TFont;
class TRenderRow;
class TRenderLeader;
class TRenderTable;
class TRowSource;
enum class TLeaderStyle : uint8_t;

class FOLIUM_API TRenderCell : public TRenderAtom {
 public:
  TRenderCell(int32_t width, TRenderRow* row);
  ~TRenderCell() override;

  // The row holding the cell; "Invalid class typecast" when it has none.
  TRenderRow* GetParent() const;
  // The padding in effect: each negative side of Padding taken from the table.
  TRect GetPadding() const;
  // The content width: the width less the left and right padding.
  int32_t InternalWidth() const;

  // Places Item with its top-left corner at (X, Y) in the content box; the cell
  // owns it. Returns the item.
  TRenderAtom* AddItem(int32_t X, int32_t Y, std::unique_ptr<TRenderAtom> Item);
  // Adds text to the cell's current paragraph.
  void AddText(std::u16string_view text, const TFont& font, TRenderTextAlign align = rtaLeft,
               const std::string& link = {});
  // Adds an unbreakable inline item to the current paragraph; returns it.
  TRenderAtom* AddTextItem(std::unique_ptr<TRenderAtom> item);
  // Adds a leader to the current paragraph (see TRenderSequence::AddLeader):
  // the text added next ends at the right edge.
  TRenderLeader* AddLeader(TLeaderStyle style, const TFont& font);
  // Starts a new paragraph and returns its cell.
  TRenderCell* AddParagraph();
  // Places a new table in the cell's content box, its column widths resolved
  // against the content width (TRenderTable::ResolveWidths) and the table set
  // at the left, in the centre or at the right of it; the cell owns it.
  // Returns the table.
  TRenderTable* AddTable(const std::vector<TColumnWidth>& widths, TTablePosition position = tpLeft);
  // Makes the cell's text (its last text sequence) a heading of Level 1 to 6
  // in a tagged document, or with 0 a paragraph again. EFolium when the
  // level is out of range or the cell holds no text yet.
  void SetHeading(int32_t Level);
  // Paragraphs made as the layout reaches them, after those added so far:
  // source fills each as a row of the cell's paragraph table, row.GetCell(0)
  // being the paragraph's cell as AddParagraph returns it. A section of a
  // long document need not be in memory at once (see TRowSource).
  void SetParagraphSource(std::unique_ptr<TRowSource> source);
  // Joins the cell with the cells right of it (colSpan columns in all) and
  // below it (rowSpan rows in all) into one: the cell takes the joined width
  // and height, its borders, background and vertical alignment apply to the
  // whole area, and the cells it covers are neither measured nor drawn. Rows
  // of the table made later are covered as they come. Call it before adding
  // content (its width changes); EFolium when the cell has content, is covered
  // itself, or the columns or an earlier span are in the way.
  void SetSpan(int32_t colSpan, int32_t rowSpan = 1);
  int32_t GetColSpan() const noexcept { return FColSpan; }
  int32_t GetRowSpan() const noexcept { return FRowSpan; }
  // The cell whose span covers this one; nullptr when none does.
  TRenderCell* CoveredBy() const noexcept { return FCoveredBy; }
  // The height of the area the cell fills: its row's, or with a row span the
  // rows' it joins, together.
  int32_t AreaHeight();

  // The free-drawing canvas: one logical unit is one point from the cell's
  // outer top-left corner. The first call starts the recording (as wide as the
  // cell, 10000 units high); later calls return the same canvas, and nullptr
  // once the cell has been drawn, which ends the recording for good.
  TMetafileCanvas* Canvas();

  int32_t GetHeight() override;
  int32_t HeightUpTo(int32_t Limit) override;
  bool BreaksWithin(int32_t Limit) override;
  void Recalculate(TRenderWriter& Writer) override;
  // Background, free drawing and content. A row paints the first two of all
  // its cells before any content: DrawBackground for each, then DrawContent.
  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  // Whether DrawBackground paints anything: a colour other than the one
  // around the cell, or a free drawing.
  bool HasBackground() const;
  // The background over the row's height RowHeight, then the free drawing.
  void DrawBackground(TRenderWriter& Writer, int32_t X, int32_t Y, int32_t RowHeight);
  // The links and anchors of the cell, then its atoms.
  void DrawContent(TRenderWriter& Writer, int32_t X, int32_t Y);
  void DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  std::unique_ptr<TRenderAtom> Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) override;

  const TRenderItems& Atoms() const noexcept { return FAtoms; }

  // Placement of the content inside the row height. Declared first, where it
  // takes the byte the atom's own fields leave free: a table holds a cell for
  // every column of every row.
  TRenderVerticalAlign VerticalAlign = rvaTop;
  TRenderItems FAtoms;
  std::unique_ptr<TMetafile> FMetaFile;        // the free drawing, made by Canvas
  std::unique_ptr<TMetafileCanvas> FMetaCanvas;  // records into FMetaFile until the first Draw
  // Lines on the cell's edges: -2 = the table's Border; other negative = no
  // line; 0 or more = width in points.
  int32_t BorderLeft = -2;
  int32_t BorderRight = -2;
  int32_t BorderTop = -2;
  int32_t BorderBottom = -2;
  int32_t Indent = 0;                       // first-line indent of the text, points
  // Line pitch of the cell's text in points: every line of a paragraph is at
  // least this high, its items standing on the line's bottom. 0 (the default):
  // each line is as high as its tallest item.
  int32_t LineHeight = 0;
  TRect Padding{-1, -1, -1, -1};            // negative side: the table's

 private:
  friend class TRenderRow;
  friend class TRenderTable;

  int32_t FColSpan = 1;
  int32_t FRowSpan = 1;
  int32_t FRowsReached = 1;              // rows of the span made so far, the cell's own included
  TRenderCell* FCoveredBy = nullptr;     // the cell whose span covers this one
  TRenderRow* FSpanLast = nullptr;       // the lowest row of the span made so far (row span only)

  // The table whose rows are the cell's paragraphs, made (with the content so
  // far as its first paragraph) when the cell has none.
  TRenderTable* ParagraphTable();
  TRenderTable* Table() const;
  // Top of the content box for drawing, with the vertical alignment applied.
  int32_t ContentTop(int32_t Y, const TRect& padding);
  // The free drawing, between background and content, as vector graphics.
  void DrawFreeDrawing(TRenderWriter& Writer, int32_t X, int32_t Y);
  // The atoms, clipped to the cell when the table clips.
  void DrawAtoms(TRenderWriter& Writer, int32_t X, int32_t Y);
};

}  // namespace folium

#pragma once
// The base of the layout tree. Every table, row, cell, text sequence, word and
// image is an atom: it has a size in points, a parent, an optional background
// colour, link and anchor names, and knows how to measure, split and draw itself
// through a TRenderWriter.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/core/shared_string.h>
#include <folium/core/types.h>
#include <folium/export.h>

namespace folium {

class TRenderCell;
class TRenderWriter;
class TTextMeasurer;

// How Split divides an atom at a height.
enum TRenderSplitMode : uint8_t {
  splitTest,     // measure only: report the height that would stay above the cut
  splitRegular,  // keep what fits, return the rest (or nothing)
  splitForced,   // as regular, but the caller needs progress even when nothing fits
};

// Horizontal alignment of the lines of a text sequence.
enum TRenderTextAlign : uint8_t { rtaLeft, rtaRight, rtaCenter, rtaJustify, rtaTerminal };

// Vertical placement of a cell's content inside its row.
enum TRenderVerticalAlign : uint8_t { rvaTop, rvaCenter, rvaBottom };

class FOLIUM_API TRenderAtom {
 public:
  // What an atom is, for the walks that measure and draw: they ask it of every
  // item and must not pay a type-checked cast each time. The constructors of
  // the library's classes set it; a class derived from one of them keeps its
  // base's kind, any other class is kOther.
  enum TKind : uint8_t { kOther, kCell, kRow, kTable, kSequence, kWord };

  explicit TRenderAtom(int32_t width, TRenderAtom* parent = nullptr) noexcept;
  TRenderAtom(const TRenderAtom&) = delete;
  TRenderAtom& operator=(const TRenderAtom&) = delete;
  virtual ~TRenderAtom();

  // Height in points; containers compute it from their content.
  virtual int32_t GetHeight();
  // Width in hundredths of a point.
  virtual int32_t XWidth();
  // Refreshes values that depend on the page being drawn.
  virtual void Recalculate(TRenderWriter& Writer);
  // Draws the atom with its top-left corner at (X, Y) points.
  virtual void Draw(TRenderWriter& Writer, int32_t X, int32_t Y);
  // Second drawing pass of a page: tables draw their borders over the content.
  virtual void DrawOutline(TRenderWriter& Writer, int32_t X, int32_t Y);
  // Divides the atom at Y points below its top (see TRenderSplitMode). Returns
  // the part that does not stay here, if any, for the caller to own.
  virtual std::unique_ptr<TRenderAtom> Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight);

  // The height when it is at most Limit; otherwise some value above Limit.
  // Lets splitting decide "does it fit" without walking content far below the
  // cut. With the early exit switched off it is always the full height.
  virtual int32_t HeightUpTo(int32_t Limit);
  // Whether the atom asks for a page break (a row that starts a new page)
  // inside its first Limit points, which Split must honour although it fits.
  virtual bool BreaksWithin(int32_t Limit);
  // Records what the layout could not do as asked and went on without, with
  // the warnings of the document's fonts.
  void Warn(std::string message) const;

  // 1-based page of this atom: its own number, else its parent's; 0 if none.
  int32_t GetPageNumber() const noexcept;
  void SetPageNumber(int32_t Value) noexcept { FPageNumber = Value; }
  // The nearest background colour among the ancestors, or -1.
  int32_t ParentColor() const noexcept;
  // Whether the atom fills its background: it has a colour other than the one around it.
  bool FillsBackground() const noexcept { return BgColor >= 0 && BgColor != ParentColor(); }

  TRenderAtom* GetParent() const noexcept { return FParent; }
  // What the atom measures text with: the measurer of the table at the root
  // of its tree, else the thread's DefaultMeasurer().
  TTextMeasurer& Measurer() const;
  // A new parent also ends the atom's record of the cell it was added to.
  void SetParent(TRenderAtom* Value) noexcept {
    if (Value != FParent) FInCell = false;
    FParent = Value;
  }
  int32_t GetWidth() const noexcept { return FWidth; }
  int32_t GetX() const noexcept { return FX; }
  int32_t GetY() const noexcept { return FY; }
  int32_t GetHSpacing() const noexcept { return FHSpacing; }
  // The cell the atom was added to with TRenderCell::AddItem, or nullptr.
  TRenderCell* GetCell() const noexcept;
  bool IsLineBreak() const noexcept { return FLineBreak; }
  // Whether the atom follows the one before it in its line without a space.
  bool IsGlued() const noexcept { return FGlued; }
  // Whether the atom continues the word of the one before it (a text added
  // right after one that ended inside a word, or the part after a hyphen): no
  // gap, and no line break between them unless the atom is also glued.
  bool IsJoined() const noexcept { return FJoined; }
  // Whether the atom is the hyphen of a soft hyphen: drawn only at the end of
  // a line, and taking no room inside one.
  bool IsSoftHyphen() const noexcept { return FSoftHyphen; }
  TKind Kind() const noexcept { return FKind; }
  // Whether the atom is the rest of one split at a page end: in a tagged
  // document it continues the structure element its first part began.
  bool IsContinued() const noexcept { return FContinued; }

  // The fields are laid out without holes: a document holds hundreds of
  // thousands of atoms. The two names take one pointer each, and nothing more
  // while they are empty, as they mostly are.
  TSharedString LinkTarget;  // destination this atom links to; empty = none
  TSharedString LinkName;    // name under which this atom is a destination

 protected:
  TRenderAtom(int32_t width, TRenderAtom* parent, TKind kind) noexcept;

  // The link rectangle and the anchor of this atom drawn at (X, Y).
  void DrawLinks(TRenderWriter& Writer, int32_t X, int32_t Y);

  TRenderAtom* FParent;

 public:
  int32_t BgColor = -1;  // 0x00BBGGRR; negative = transparent

 protected:
  int32_t FX = 0;           // left, relative to the content box of the cell
  int32_t FY = 0;           // top, relative to the same box
  int32_t FWidth;           // points
  int32_t FHeight = 0;      // points, as stored
  int32_t FPageNumber = 0;  // set on page tables only
  int32_t FHSpacing = 0;    // hundredths of a point asked for next to the atom
  TKind FKind = kOther;

 public:
  // Its role in a tagged document's structure tree (see TTagRole): a heading
  // level on a paragraph's sequence, say. Split passes it to the rest.
  TTagRole Role = TTagRole::kAuto;

 protected:
  bool FLineBreak : 1 = false;  // a forced line break inside a sequence
  // Added to a cell with TRenderCell::AddItem, which makes that cell the
  // parent: the cell is not stored a second time.
  bool FInCell : 1 = false;
  // Set in a sequence on a word that follows the one before it without a space
  // (ideographs, which lines may break between): no gap is put between them.
  bool FGlued : 1 = false;
  // Set in a sequence on a word that continues the word before it (see IsJoined).
  bool FJoined : 1 = false;
  // Set in a sequence on the hyphen of a soft hyphen (see IsSoftHyphen).
  bool FSoftHyphen : 1 = false;
  // Set by Split on the rest of a split atom (see IsContinued).
  bool FContinued : 1 = false;

  friend class TRenderCell;
  friend class TRenderSequence;
  friend class TRenderRow;
  friend class TRenderTable;
};

}  // namespace folium

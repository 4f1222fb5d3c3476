#pragma once
// A paragraph of text: words, images, line-break markers and other inline
// atoms, broken into lines against the inner width of the cell that holds it,
// aligned, split between pages line by line and drawn word by word.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <folium/export.h>
#include <folium/layout/atom.h>
#include <folium/layout/items.h>

namespace folium {

class TFont;

// A forced line break inside a sequence: no width, no height.
// The direction a paragraph's lines read in. tdAuto takes it from the first
// strong character (a letter of a left-to-right or right-to-left script);
// left to right when there is none.
enum TTextDirection : uint8_t { tdAuto, tdLeftToRight, tdRightToLeft };

class FOLIUM_API TRenderSplit : public TRenderAtom {
 public:
  explicit TRenderSplit(TRenderAtom* parent) noexcept : TRenderAtom(0, parent) { FLineBreak = true; }
};

// How a leader fills the room it takes: a row of dots or of hyphens, set on a
// grid so that the rows of lines above one another line up; a rule on the
// baseline; or blank space.
enum class TLeaderStyle : uint8_t { kDots, kDash, kLine, kSpace };

// A leader in a sequence (see TRenderSequence::AddLeader): it takes the room
// its line leaves, so that what follows it ends at the line's right edge, as a
// contents page sets its page numbers ("Getting started ........ 2").
class FOLIUM_API TRenderLeader : public TRenderAtom {
 public:
  // Measured in font with measurer: its glyph, the space that parts the
  // glyphs, and its height.
  TRenderLeader(TLeaderStyle style, const TFont& font, TTextMeasurer& measurer);
  ~TRenderLeader() override;

  // The least room a leader takes, hundredths of a point: three glyph pitches.
  int32_t XWidth() override;
  TLeaderStyle GetStyle() const noexcept { return FStyle; }
  const TFont& GetFont() const noexcept { return *FFont; }
  // Draws the leader from Left to Right (hundredths of a point) on the line
  // whose top is Top and height LineHeight (points); the glyphs keep clear of
  // both ends by a space and sit on the grid of glyph pitches from Origin.
  void DrawSpan(TRenderWriter& Writer, int32_t Left, int32_t Right, int32_t Top, int32_t LineHeight, int32_t Origin);

 private:
  std::unique_ptr<TFont> FFont;
  int32_t FGlyphWidth = 0;  // hundredths of a point
  int32_t FSpace = 0;       // hundredths of a point
  int32_t FVShift = 0;      // points, as a word's
  TLeaderStyle FStyle;
};

class FOLIUM_API TRenderSequence : public TRenderAtom {
 public:
  // An empty sequence with the alignment, then AddText when text is not empty
  // (which needs a font).
  explicit TRenderSequence(std::u16string_view text = {}, const TFont* font = nullptr,
                           TRenderTextAlign align = rtaLeft, const std::string& link = {});
  ~TRenderSequence() override;

  // Appends the text as words and line-break markers in font; every item added
  // links to link when it is not empty. Gaps between words come from the
  // text's own spaces: a text that starts with neither a space nor a line
  // break, added right after one that ended without them, continues the word
  // that text ended in (a bold word with its comma in another font, say), and
  // lines do not break between the two.
  void AddText(std::u16string_view text, const TFont* font, const std::string& link = {});
  // Appends any atom as one unbreakable item of the line; returns it.
  TRenderAtom* AddItem(std::unique_ptr<TRenderAtom> item);
  // Appends a line-break marker.
  void NewLine();
  // Appends a leader in font: it fills the line up to the item added next,
  // which is set at the line's right edge. The word before the leader, the
  // leader and the item after it stay on one line. A line with a leader is
  // neither aligned nor justified: the leader takes all the room left.
  TRenderLeader* AddLeader(TLeaderStyle style, const TFont& font);

  // Whether the text is a line of a table of contents: it shows the page
  // number of an anchor (a "@PAGE@" word that links to one) and all its words
  // link to that anchor.
  bool IsContentsLine() const noexcept;

  int32_t GetHeight() override;
  int32_t HeightUpTo(int32_t Limit) override;
  void Recalculate(TRenderWriter& Writer) override;
  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override;
  std::unique_ptr<TRenderAtom> Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) override;

  const TRenderItems& Items() const noexcept { return FItems; }
  // Whether text added from now on may be hyphenated (when the document
  // allows it, the paragraph is left-aligned or justified and the text's
  // language has patterns); on by default.
  bool GetHyphenation() const noexcept { return FHyphenation; }
  void SetHyphenation(bool value) noexcept { FHyphenation = value; }
  TRenderTextAlign GetAlign() const noexcept { return FAlign; }
  void SetAlign(TRenderTextAlign value) noexcept;
  // Lines are broken in the order the text is read, then laid out by
  // Unicode's bidirectional algorithm: in a right-to-left paragraph the
  // first-line indent is on the right, and the last line of a justified one
  // sits at the right; digits and left-to-right words keep their order.
  TTextDirection GetDirection() const noexcept { return FDirection; }
  void SetDirection(TTextDirection value) noexcept;
  // The direction as resolved: true for a right-to-left paragraph.
  bool IsRightToLeft() const;
  bool GetSplitUp() const noexcept { return FSplitUp; }
  // The fewest lines a page break leaves at the foot of a page (Orphans) and
  // carries to the head of the next (Widows); 1 (the default) = any. A
  // paragraph that cannot keep them on a page that must take something is
  // cut as without them, with a warning.
  int32_t GetOrphans() const noexcept { return FOrphans; }
  void SetOrphans(int32_t value) noexcept { FOrphans = value < 1 ? 1 : value; }
  int32_t GetWidows() const noexcept { return FWidows; }
  void SetWidows(int32_t value) noexcept { FWidows = value < 1 ? 1 : value; }
  bool GetSplitDown() const noexcept { return FSplitDown; }

 private:
  // One line found by BreakLines: items First to End - 1.
  struct TLine {
    int32_t First;
    int32_t End;
    int32_t Height;
    int32_t Width;    // the items' widths, plus the indent on the first line
    int32_t Spacing;  // the gaps between the items
  };

  // Line width and first-line indent, hundredths of a point, and the least
  // line height in points, from the cell.
  void LineBox(int32_t& w, int32_t& Indent) const;
  int32_t LinePitch() const;
  // Breaks the items into lines and calls OnLine(const TLine&) for each in
  // order; stops early when OnLine returns false. One pass, no allocation.
  template <class F>
  void BreakLines(int32_t w, int32_t Indent, F&& OnLine);
  // Cuts the word at Index, which starts a line with Room for it (hundredths
  // of a point), when it is wider: at the last grapheme cluster that fits (at
  // least one), the rest a new item after it that continues the word. Returns
  // whether it cut.
  bool CutToFit(int32_t Index, int32_t Room);
  // The number of whole lines that fit in Y points (their height in h, the
  // index after them in End), with the widows and orphans applied unless
  // Forced finds that they leave nothing.
  int32_t FittingLines(int32_t Y, int32_t w, int32_t Indent, bool Forced, int32_t& h, int32_t& End);
  // Scales the pictures of the first line that are taller than Y down to Y
  // points, with a warning; returns whether there were any.
  bool FitPictures(int32_t Y, int32_t w, int32_t Indent);
  void DrawLine(TRenderWriter& Writer, int32_t X, int32_t Top, int32_t w, int32_t Indent, const TLine& line,
                bool LastLine);
  struct TPlace {
    int32_t Left;   // hundredths of a point from the line's box
    int32_t Width;  // as drawn: 0 for a soft hyphen inside the line
    int32_t Gap;    // to the next item, justification included
  };
  // A piece of a line as drawn from the left: an item, or the part of a word
  // whose characters run in one direction where the word's run in several
  // (its drawn text's units [Begin, End)); Mirrored: neutral characters set
  // right to left, drawn reversed with their mirror images.
  struct TVisualPiece {
    int32_t Item;  // from the line's first item
    int32_t Left;
    int32_t Width;
    uint32_t Begin = 0;
    uint32_t End = UINT32_MAX;  // the whole item
    bool Mirrored = false;
  };
  void VisualLine(const TLine& line, std::vector<TPlace>& places, std::vector<TVisualPiece>& visual,
                  TTextMeasurer& measurer);
  TRenderTextAlign StartAlign() const { return IsRightToLeft() ? rtaRight : rtaLeft; }
  struct TWordMaker;
  // How a word follows the item before it: after a gap, right after it (lines
  // may break between), continuing its word (they may not), or continuing its
  // word where the word allows a break (after a hyphen, say).
  enum TFollow : uint8_t { kAfterGap, kGlued, kJoined, kInWordBreak };
  // Adds a word of Maker's text.
  void AddWord(std::u16string_view Word, TWordMaker& Maker, TFollow follow = kAfterGap);

  // The height of all lines for the line box it was measured in, when it is
  // known. Pagination asks a sequence's height many times over; it is only
  // kept while the items are words and line breaks, whose sizes no one but the
  // sequence changes, and forgotten whenever the sequence changes them.
  bool KnownHeight(int32_t w, int32_t Indent, int32_t Pitch, int32_t& Height) const noexcept;
  void KeepHeight(int32_t w, int32_t Indent, int32_t Pitch, int32_t Height) noexcept;

  TRenderItems FItems;
  int32_t FKeptW = 0;
  int32_t FKeptIndent = 0;
  int32_t FKeptPitch = 0;
  int32_t FKeptHeight = 0;
  int32_t FOrphans = 1;
  int32_t FWidows = 1;
  TRenderTextAlign FAlign;
  bool FSplitUp = false;    // continuation of a split sequence: no first-line indent
  bool FSplitDown = false;  // continues in another sequence: the last line is justified
  bool FHeightKept = false;  // FKeptHeight holds for FKeptW, FKeptIndent and FKeptPitch
  bool FOnlyText = true;     // no item came from AddItem (see KnownHeight)
  bool FHyphenation = true;
  bool FMayNeedBidi = false;  // some text is of a right-to-left script or a directional control
  TTextDirection FDirection = tdAuto;
  mutable int8_t FResolvedRtl = -1;  // IsRightToLeft's answer, -1 until asked
  bool FHoldNext = false;  // the item added next continues a leader's line
  // How the last text added ended: not inside a word (or other items came
  // after it), inside a word, or inside a run of ideographs or kana.
  enum TOpenWord : uint8_t { kNoOpenWord, kOpenWord, kOpenIdeographs };
  TOpenWord FOpenWord = kNoOpenWord;
};

}  // namespace folium

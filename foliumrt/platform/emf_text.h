#pragma once
// Where the characters of a metafile text record go. The layout is the same
// for every painter (the PDF translation, the raster renderer); only the
// measuring differs, so the painter passes the font's advances and heights.
//
// Coordinates are in the text's own frame: x runs along the baseline from the
// reference point, y downwards across the text (as seen), both in logical
// units. The painter maps the frame with TextFrame below.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/emf.h"
#include "platform/emf_context.h"

namespace folium {

// Text alignment bits of SETTEXTALIGN.
inline constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;

// A stretch of characters (UTF-16 units First .. First + Count, whole
// characters) drawn with the font's own advances from X. A stretch of
// right-to-left text is drawn from X as its shaping lays it out, its first
// character rightmost, so that it ends on the right where the record's
// advances start it.
struct TEmfTextRun {
  size_t First = 0;
  size_t Count = 0;
  double X = 0;  // left end on the baseline axis, text frame
  bool RightToLeft = false;
};

struct TEmfTextLayout {
  // The reference point, logical units (the current position under TA_UPDATECP).
  double OriginX = 0, OriginY = 0;
  // The escapement, radians counter-clockwise as seen.
  double Angle = 0;
  // The logical space has y upwards (the mapping turns it over).
  bool YUp = false;
  // Top of the text box relative to the reference point, text frame.
  double Top = 0;
  double Width = 0;
  // The left end of the whole text on the baseline axis (the alignment's offset).
  double Left = 0;
  // In the order they stand from left to right.
  std::vector<TEmfTextRun> Runs;
};

// The font's measures in logical units, as the painter's font gives them.
struct TEmfTextMetrics {
  double Ascent = 0;  // top of the text box to the baseline
  double Height = 0;  // top to bottom of the character cell
  // Advance of one character (a Unicode scalar value).
  std::function<double(char32_t)> Advance;
  // Or, for a painter that shapes the text: the text's advances as shaped,
  // one per UTF-16 unit, and where its clusters start (1), the points
  // between characters where a run may end. Used when both have one entry
  // per unit.
  std::vector<double> Advances;
  std::vector<uint8_t> ClusterStarts;
};

// Lays out the record's text (already decoded to UTF-16) in the context's
// current state: alignment, escapement, the record's advances when it has
// them, and moves the current position on under TA_UPDATECP. Characters are
// taken whole (a surrogate pair is one, advancing by the sum of its units'
// advances). Text with right-to-left letters is ordered by the bidirectional
// algorithm (a right-to-left paragraph under ETO_RTLREADING): its
// right-to-left runs stand with their first character rightmost, and end
// only between words, so shaping joins their letters.
TEmfTextLayout LayoutText(TEmfContext& dc, const emf::TExtTextOut& record, const std::u16string& text,
                          const TEmfTextMetrics& metrics);

// The frame of a layout as a transform from the text frame to logical units:
// x' = A x + C y + E, y' = B x + D y + F.
struct TEmfTextFrame {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
};
TEmfTextFrame TextFrame(const TEmfTextLayout& layout);

// The record's text as UTF-16: EXTTEXTOUTA decoded through the current font's
// character set. The advances of an 8-bit record (one a byte) become one a
// UTF-16 unit, as LayoutText takes them.
std::u16string RecordText(const TEmfContext& dc, emf::TExtTextOut& record);

}  // namespace folium

#include "platform/emf_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace folium {

std::u16string RecordText(const TEmfContext& dc, emf::TExtTextOut& record) {
  if (!record.Text.empty() || record.Ansi.empty()) return record.Text;
  std::vector<size_t> firstBytes;
  std::u16string text = emf::DecodeText(record.Ansi, dc.GetCurrentFont().CharSet, &firstBytes);
  if (record.Dx.size() == record.Ansi.size() && text.size() != record.Ansi.size()) {
    // The advances are one a byte: a character of two bytes advances by both.
    std::vector<int32_t> dx(text.size(), 0);
    for (size_t k = 0; k < text.size(); ++k) {
      if (k > 0 && firstBytes[k] == firstBytes[k - 1]) continue;  // the rest of one byte's characters
      size_t next = k + 1;
      while (next < text.size() && firstBytes[next] == firstBytes[k]) ++next;
      const size_t end = next < text.size() ? firstBytes[next] : record.Ansi.size();
      int64_t sum = 0;
      for (size_t b = firstBytes[k]; b < end; ++b) sum += record.Dx[b];
      dx[k] = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    }
    record.Dx = std::move(dx);
  }
  return text;
}

namespace {

// A character of a text: where its UTF-16 units start, how many there are.
struct TTextChar {
  size_t First = 0;
  size_t Length = 1;
  char32_t Code = 0;
};

std::vector<TTextChar> Characters(std::u16string_view text) {
  std::vector<TTextChar> chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    TTextChar c{i, 1, text[i]};
    if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      c.Length = 2;
      c.Code = char32_t(U16_GET_SUPPLEMENTARY(text[i], text[i + 1]));
    }
    chars.push_back(c);
    i += c.Length;
  }
  return chars;
}

bool RightToLeft(char32_t c) {
  switch (u_charDirection(UChar32(c))) {
    case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE: case U_RIGHT_TO_LEFT_ISOLATE:
      return true;
    default:
      return false;
  }
}

// A stretch of the text in one direction, as the bidirectional algorithm orders them.
struct TDirectionRun {
  size_t First = 0;
  size_t Count = 0;
  bool RightToLeft = false;
};

struct TBidiCloser {
  void operator()(UBiDi* bidi) const noexcept { ubidi_close(bidi); }
};

// The text's direction runs from left to right; one left-to-right run for
// text without right-to-left letters (nearly all of it).
std::vector<TDirectionRun> DirectionRuns(std::u16string_view text, const std::vector<TTextChar>& chars,
                                         bool rightToLeftParagraph) {
  const std::vector<TDirectionRun> plain = {{0, text.size(), false}};
  if (!rightToLeftParagraph &&
      std::none_of(chars.begin(), chars.end(), [](const TTextChar& c) { return RightToLeft(c.Code); }))
    return plain;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UBiDi, TBidiCloser> bidi(ubidi_openSized(int32_t(text.size()), 0, &status));
  if (U_FAILURE(status)) return plain;
  ubidi_setPara(bidi.get(), text.data(), int32_t(text.size()), rightToLeftParagraph ? 1 : 0, nullptr, &status);
  const int32_t count = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return plain;
  std::vector<TDirectionRun> runs;
  for (int32_t i = 0; i < count; ++i) {
    int32_t first = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &first, &length);
    runs.push_back({size_t(first), size_t(length), direction == UBIDI_RTL});
  }
  return runs;
}

}  // namespace

TEmfTextLayout LayoutText(TEmfContext& dc, const emf::TExtTextOut& record, const std::u16string& text,
                          const TEmfTextMetrics& metrics) {
  TEmfTextLayout layout;
  const uint32_t align = dc.GetTextAlign();
  const TEmfPoint origin = (align & TA_UPDATECP) != 0 ? dc.GetCurrentPosition() : record.Reference;
  layout.OriginX = origin.X;
  layout.OriginY = origin.Y;
  const TXForm m = dc.GetWorldTransform();
  layout.YUp = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21 < 0;
  layout.Angle = (dc.GetCurrentFont().Escapement % 3600) * std::numbers::pi / 1800;

  // Runs: the record's advances place the characters; where they agree with
  // the font's own, characters stay together in one run. A run ends before
  // its characters stray by a twenty-fifth of the em: readers take a gap of a
  // tenth of an em between characters for a space, so the step to the next
  // run must stay well under that (a face narrower or wider than the one the
  // advances were measured in would otherwise break its words). A run ends
  // only where a cluster of the shaped text starts. Right-to-left text is
  // set word by word instead, so shaping joins the letters of each word.
  const std::vector<TTextChar> chars = Characters(text);
  const bool useDx = record.Dx.size() == text.size();
  const bool shaped = metrics.Advances.size() == text.size() && metrics.ClusterStarts.size() == text.size();
  const double tolerance = 0.04 * metrics.Height;
  auto natural = [&](const TTextChar& c) {
    if (!shaped) return metrics.Advance ? metrics.Advance(c.Code) : 0.0;
    double sum = metrics.Advances[c.First];
    if (c.Length == 2) sum += metrics.Advances[c.First + 1];
    return sum;
  };
  auto given = [&](const TTextChar& c) {
    if (!useDx) return natural(c);
    double sum = double(record.Dx[c.First]);
    if (c.Length == 2) sum += double(record.Dx[c.First + 1]);
    return sum;
  };
  auto space = [](const TTextChar& c) { return u_isUWhiteSpace(UChar32(c.Code)) != 0; };
  double pen = 0;  // the left end of the next direction run
  for (const TDirectionRun& d : DirectionRuns(text, chars, (record.Options & emf::ETO_RTLREADING) != 0)) {
    const auto firstOf = [&chars](size_t unit) {
      return size_t(std::lower_bound(chars.begin(), chars.end(), unit,
                                     [](const TTextChar& c, size_t u) { return c.First < u; }) -
                    chars.begin());
    };
    const size_t from = firstOf(d.First), to = firstOf(d.First + d.Count);
    double width = 0;
    if (d.RightToLeft)
      for (size_t k = from; k < to; ++k) width += given(chars[k]);
    double at = 0;       // where the next character goes, from the run's start in reading order
    double runEnd = 0;   // where it would go with the font's advances
    size_t runFrom = from;
    double runAt = 0;
    auto close = [&](size_t end) {
      if (end == runFrom) return;
      const size_t first = chars[runFrom].First;
      const size_t count = chars[end - 1].First + chars[end - 1].Length - first;
      // A run starts where the record puts its first character: on the left,
      // or for right-to-left text on the right.
      layout.Runs.push_back(TEmfTextRun{first, count, d.RightToLeft ? pen + (width - runAt) - (runEnd - runAt)
                                                                    : pen + runAt,
                                        d.RightToLeft});
    };
    for (size_t k = from; k < to; ++k) {
      const TTextChar& c = chars[k];
      // Each right-to-left word is a run of its own, placed from the right:
      // a run is drawn as its faces lay it out, and a word and a space in
      // different faces would stand from the left.
      const bool end =
          k > runFrom && (d.RightToLeft ? space(c) || space(chars[k - 1])
                                        : std::abs(at - runEnd) > tolerance &&
                                              (!shaped || metrics.ClusterStarts[c.First] != 0));
      if (end) {
        close(k);
        runFrom = k;
        runAt = at;
        runEnd = at;
      }
      runEnd += natural(c);
      at += given(c);
    }
    close(to);
    pen += d.RightToLeft ? width : at;
  }
  layout.Width = pen;

  double left = 0;
  switch (align & TA_CENTER) {
    case TA_CENTER: left = -layout.Width / 2; break;
    case TA_RIGHT: left = -layout.Width; break;
    default: break;
  }
  layout.Left = left;
  for (TEmfTextRun& run : layout.Runs) run.X += left;
  switch (align & TA_BASELINE) {
    case TA_BASELINE: layout.Top = -metrics.Ascent; break;
    case TA_BOTTOM: layout.Top = -metrics.Height; break;
    default: break;
  }

  if ((align & TA_UPDATECP) != 0) {
    // The position moves to the far end of the text as aligned (a centred text leaves it).
    const double along = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_CENTER) == TA_RIGHT ? -layout.Width
                                                                                                 : layout.Width;
    const TEmfTextFrame f = TextFrame(layout);
    dc.SetCurrentPosition(f.A * along + f.E, f.B * along + f.F);
  }
  return layout;
}

TEmfTextFrame TextFrame(const TEmfTextLayout& layout) {
  const double c = std::cos(layout.Angle), s = std::sin(layout.Angle);
  // Counter-clockwise as seen: with y downwards the baseline climbs against y.
  const double turn = layout.YUp ? -1 : 1;
  return TEmfTextFrame{c, -s * turn, s, c * turn, layout.OriginX, layout.OriginY};
}

}  // namespace folium

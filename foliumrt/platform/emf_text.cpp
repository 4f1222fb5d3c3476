#include "platform/emf_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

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
  // advances were measured in would otherwise break its words).
  const bool useDx = record.Dx.size() == text.size();
  const double tolerance = 0.04 * metrics.Height;
  double at = 0;         // where the next character goes
  double runEnd = 0;     // where it would go with the font's advances
  for (size_t i = 0; i < text.size(); ++i) {
    const double natural = metrics.Advance ? metrics.Advance(text[i]) : 0;
    if (layout.Runs.empty() || std::abs(at - runEnd) > tolerance) {
      layout.Runs.push_back(TEmfTextRun{i, 0, at});
      runEnd = at;
    }
    ++layout.Runs.back().Count;
    runEnd += natural;
    at += useDx ? double(record.Dx[i]) : natural;
  }
  layout.Width = at;

  double left = 0;
  switch (align & TA_CENTER) {
    case TA_CENTER: left = -layout.Width / 2; break;
    case TA_RIGHT: left = -layout.Width; break;
    default: break;
  }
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

// The bar chart of the countries' areas, drawn on a metafile canvas in pixels:
// the title on top, a value axis on the left, the bars as boxes with a depth in
// front of a back wall, each bar's name under it on as many lines as it needs,
// and the legend at the bottom.
#include <algorithm>
#include <cmath>
#include <vector>

#include <folium/folium.h>

#include "graphsheet_document.h"

using namespace folium;

namespace graphsheet {

namespace {

// Every bar its own colour, repeating after ten.
const TColor kBarColours[] = {RGB(31, 119, 180),  RGB(255, 127, 14), RGB(44, 160, 44),   RGB(214, 39, 40),
                              RGB(148, 103, 189), RGB(140, 86, 75),  RGB(227, 119, 194), RGB(127, 127, 127),
                              RGB(188, 189, 34),  RGB(23, 190, 207)};
const TColor kWallLine = RGB(160, 160, 160);
const TColor kGridLine = RGB(215, 215, 215);

constexpr int kDepth = 12;        // the 3D depth, drawn up and to the right
constexpr int kLineHeight = 12;   // of the axis and legend texts
constexpr int kLegendBox = 15;    // width of a legend entry's colour box
constexpr size_t kMaxLabelLines = 3;

TEmfLogFont ChartFont(int height, bool bold = false) {
  TEmfLogFont font;
  font.FaceName = u"Arial";
  font.Height = -height;
  if (bold) font.Weight = kWeightBold;
  return font;
}

// Widths of texts in a chart font, in pixels, from the face the document will use.
class TTextWidths {
 public:
  explicit TTextWidths(const TEmfLogFont& font) {
    // Measured a hundred times larger, for widths to a hundredth of a pixel.
    FFont.SetName(font.FaceName);
    FFont.SetHeight(font.Height * 100);
    if (font.Weight >= kWeightBold) FFont.SetStyle(TFontStyle::fsBold);
  }
  int Width(const std::u16string& text) const {
    int64_t sum = 0;
    for (char16_t c : text) {
      int32_t w = 0;
      if (FFont.GetHandle().GetCharWidth(c, w)) sum += w;
    }
    return int((sum + 50) / 100);
  }

 private:
  TFont FFont;
};

std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\n' || c == u'\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The name on lines no wider than width where its words allow; at most
// kMaxLabelLines, the last one ending in "..." when words are left over.
std::vector<std::u16string> WrapLabel(const std::u16string& name, int width, const TTextWidths& measure) {
  std::vector<std::u16string> lines;
  for (const std::u16string& word : Words(name)) {
    if (!lines.empty() && measure.Width(lines.back() + u' ' + word) <= width) {
      lines.back() += u' ' + word;
    } else if (lines.size() == kMaxLabelLines) {
      lines.back() += u"...";
      break;
    } else {
      lines.push_back(word);
    }
  }
  return lines;
}

// A round step (1, 2 or 5 times a power of ten) giving fewer than six
// intervals up to max.
int64_t AxisStep(int64_t max) {
  for (int64_t m = 1;; m *= 10)
    for (int64_t f : {1, 2, 5})
      if (max / (m * f) < 6) return m * f;
}

}  // namespace

void DrawBarChart(TMetafile& chart, const std::vector<TCountry>& countries) {
  const int width = kChartWidth, height = kChartHeight;
  chart.SetWidth(width);
  chart.SetHeight(height);
  TMetafileCanvas canvas(chart);

  const TEmfLogFont titleFont = ChartFont(13, true), textFont = ChartFont(11);
  const TTextWidths titleWidths(titleFont), textWidths(textFont);
  const size_t count = countries.size();

  // A white ground.
  canvas.SelectStockObject(NULL_PEN);
  canvas.SelectStockObject(WHITE_BRUSH);
  canvas.Rectangle(0, 0, width + 1, height + 1);
  canvas.SetBkMode(1);  // texts leave what is under them visible
  canvas.SetTextColor(clBlack);

  // The title, centred.
  canvas.SetFont(titleFont);
  const std::u16string title = u"Bar Chart";
  canvas.TextOut((width - titleWidths.Width(title)) / 2, 6, title);

  // The legend at the bottom: entries of a colour box and the name, flowing
  // in centred rows.
  struct TEntry {
    std::u16string Text;
    int Width;
  };
  std::vector<TEntry> entries;
  for (const TCountry& c : countries) {
    std::u16string text;
    for (const std::u16string& word : Words(c.Name)) text += (text.empty() ? u"" : u" ") + word;
    entries.push_back({text, kLegendBox + 4 + textWidths.Width(text)});
  }
  // At most a third of the chart's height goes to the legend; entries past
  // that are left out of it, as a long table's would not fit anyway.
  const int legendRoom = width - 24;
  const size_t maxRows = size_t(height / 3 / (kLineHeight + 2));
  std::vector<std::vector<size_t>> rows;
  std::vector<int> rowWidths;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (rows.empty() || rowWidths.back() + 10 + entries[i].Width > legendRoom) {
      if (rows.size() == maxRows) break;
      rows.push_back({});
      rowWidths.push_back(-10);
    }
    rows.back().push_back(i);
    rowWidths.back() += 10 + entries[i].Width;
  }
  const int legendHeight = rows.empty() ? 0 : int(rows.size()) * (kLineHeight + 2) + 8;
  const int legendTop = height - 6 - legendHeight;

  // The bars' area: room for the value labels on the left, the depth on the
  // right and top, the bars' names below.
  int64_t max = 1;
  for (const TCountry& c : countries) max = std::max(max, c.Area);
  const int64_t step = AxisStep(max);
  const int64_t top = (max + step - 1) / step * step;
  const int left = 10 + textWidths.Width(GroupDigits(top)) + 8;
  const int right = width - 5 - kDepth;
  // Each bar has a slot of the axis; its left edge and centre.
  const double slot = double(right - left) / double(std::max<size_t>(count, 1));
  const auto slotAt = [&](size_t i, double part) { return left + int((double(i) + part) * slot); };
  // Names go on lines under their bars; when a word is wider than a bar's
  // room, every second name moves down a row of its own and the names get
  // twice the room. Bars too narrow for any name go without (the legend and
  // the table name them).
  int widestWord = 0;
  for (const TCountry& c : countries)
    for (const std::u16string& word : Words(c.Name)) widestWord = std::max(widestWord, textWidths.Width(word));
  const bool named = slot >= 16;
  const bool staggered = count > 1 && widestWord > slot - 4;
  const int labelRoom = int(staggered ? 2 * slot - 6 : slot - 4);
  size_t labelLines = 0;
  std::vector<std::vector<std::u16string>> labels;
  for (const TCountry& c : countries) {
    labels.push_back(named ? WrapLabel(c.Name, labelRoom, textWidths) : std::vector<std::u16string>{});
    labelLines = std::max(labelLines, labels.back().size());
  }
  const int labelRows = int(labelLines) * (staggered ? 2 : 1);
  const int plotTop = 6 + 16 + 8 + kDepth;
  const int plotBottom = legendTop - 10 - labelRows * kLineHeight;
  const auto yOf = [&](int64_t value) {
    return plotBottom - int(double(std::clamp<int64_t>(value, 0, top)) * (plotBottom - plotTop) / double(top));
  };

  // The walls: back, left and floor, white with grey edges.
  canvas.SetPen({PS_SOLID, 1, kWallLine});
  canvas.SetBrush({BS_SOLID, clWhite, 0});
  canvas.Polygon({{left + kDepth, plotTop - kDepth}, {right + kDepth, plotTop - kDepth},
                  {right + kDepth, plotBottom - kDepth}, {left + kDepth, plotBottom - kDepth}});
  canvas.Polygon({{left, plotTop}, {left + kDepth, plotTop - kDepth}, {left + kDepth, plotBottom - kDepth},
                  {left, plotBottom}});
  canvas.Polygon({{left, plotBottom}, {left + kDepth, plotBottom - kDepth}, {right + kDepth, plotBottom - kDepth},
                  {right, plotBottom}});

  // Grid lines along the walls with the values at the axis.
  canvas.SetFont(textFont);
  for (int64_t v = step; v <= top; v += step) {
    const int y = yOf(v);
    canvas.SetPen({PS_SOLID, 1, kGridLine});
    canvas.Polyline({{left, y}, {left + kDepth, y - kDepth}, {right + kDepth, y - kDepth}});
  }
  canvas.SetPen({PS_SOLID, 1, clBlack});
  for (int64_t v = 0; v <= top; v += step) {
    const int y = yOf(v);
    canvas.MoveTo(left - 4, y);
    canvas.LineTo(left, y);
    const std::u16string text = GroupDigits(v);
    canvas.TextOut(left - 6 - textWidths.Width(text), y - kLineHeight / 2, text);
  }
  canvas.MoveTo(left, plotTop);
  canvas.LineTo(left, plotBottom);
  canvas.LineTo(right + 1, plotBottom);

  // The bars as boxes: front, top and right side in the bar's colour with
  // black edges (bars too narrow for them go without); left to right, so
  // each front covers its neighbour's side.
  for (size_t i = 0; i < count; ++i) {
    const int x0 = slotAt(i, 0.15);
    const int x1 = slotAt(i, 0.85);
    const int y0 = yOf(countries[i].Area);
    const TColor colour = kBarColours[i % std::size(kBarColours)];
    canvas.SetPen({PS_SOLID, 1, slot >= 6 ? clBlack : colour});
    canvas.SetBrush({BS_SOLID, colour, 0});
    canvas.Polygon({{x1, y0}, {x1 + kDepth, y0 - kDepth}, {x1 + kDepth, plotBottom - kDepth}, {x1, plotBottom}});
    canvas.Polygon({{x0, y0}, {x0 + kDepth, y0 - kDepth}, {x1 + kDepth, y0 - kDepth}, {x1, y0}});
    canvas.Rectangle(x0, y0, x1 + 1, plotBottom + 1);
  }

  // Each bar's name under it, line by line, centred on the bar.
  for (size_t i = 0; i < count; ++i) {
    const int centre = slotAt(i, 0.5);
    int y = plotBottom + 6 + (staggered && i % 2 == 1 ? int(labelLines) * kLineHeight : 0);
    for (const std::u16string& line : labels[i]) {
      canvas.TextOut(centre - textWidths.Width(line) / 2, y, line);
      y += kLineHeight;
    }
  }

  // The legend in a frame.
  if (!rows.empty()) {
    const int widest = *std::max_element(rowWidths.begin(), rowWidths.end());
    canvas.SetPen({PS_SOLID, 1, clBlack});
    canvas.SetBrush({BS_SOLID, clWhite, 0});
    canvas.Rectangle((width - widest) / 2 - 6, legendTop, (width + widest) / 2 + 7, legendTop + legendHeight);
    int y = legendTop + 5;
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::vector<size_t>& row = rows[r];
      const int w = rowWidths[r];
      int x = (width - w) / 2;
      for (size_t i : row) {
        canvas.SetBrush({BS_SOLID, kBarColours[i % std::size(kBarColours)], 0});
        canvas.Rectangle(x, y + 2, x + kLegendBox, y + kLineHeight - 2);
        canvas.TextOut(x + kLegendBox + 4, y, entries[i].Text);
        x += entries[i].Width + 10;
      }
      y += kLineHeight + 2;
    }
  }
}

}  // namespace graphsheet

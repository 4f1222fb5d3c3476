// Lists, leaders and letter spacing in the layout: list markers and the
// hanging indent, a leader filling its line, letter-spaced words' widths.

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/list.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/layout/word.h>

#include "layout/recording_writer.h"

namespace folium {
namespace {

using test::TCall;
using test::TestFont;
using test::TextWidth;
using test::TRecordingWriter;

struct TMarkerCase {
  TListStyle Style;
  int32_t Number;
  const char* Marker;
};

TEST(ListMarker, NumbersInEveryStyle) {
  const TMarkerCase cases[] = {
      {TListStyle::kDecimal, 1, "1."},         {TListStyle::kDecimal, 0, "0."},
      {TListStyle::kDecimal, -3, "-3."},       {TListStyle::kDecimal, 120, "120."},
      {TListStyle::kLowerAlpha, 1, "a."},      {TListStyle::kLowerAlpha, 26, "z."},
      {TListStyle::kLowerAlpha, 27, "aa."},    {TListStyle::kLowerAlpha, 52, "az."},
      {TListStyle::kLowerAlpha, 53, "ba."},    {TListStyle::kLowerAlpha, 702, "zz."},
      {TListStyle::kLowerAlpha, 703, "aaa."},  {TListStyle::kLowerAlpha, 0, "0."},
      {TListStyle::kUpperAlpha, 3, "C."},      {TListStyle::kUpperAlpha, 28, "AB."},
      {TListStyle::kLowerRoman, 1, "i."},      {TListStyle::kLowerRoman, 4, "iv."},
      {TListStyle::kLowerRoman, 9, "ix."},     {TListStyle::kLowerRoman, 14, "xiv."},
      {TListStyle::kLowerRoman, 40, "xl."},    {TListStyle::kLowerRoman, 90, "xc."},
      {TListStyle::kLowerRoman, 400, "cd."},   {TListStyle::kLowerRoman, 1994, "mcmxciv."},
      {TListStyle::kLowerRoman, 3999, "mmmcmxcix."}, {TListStyle::kLowerRoman, 4000, "4000."},
      {TListStyle::kLowerRoman, 0, "0."},      {TListStyle::kUpperRoman, 8, "VIII."},
      {TListStyle::kUpperRoman, 2024, "MMXXIV."},
  };
  for (const TMarkerCase& c : cases)
    EXPECT_EQ(WideToUtf8(ListMarker(c.Style, c.Number)), c.Marker) << c.Number;
  EXPECT_EQ(ListMarker(TListStyle::kBullet, 7), u"\u2022");
  EXPECT_EQ(ListMarker(TListStyle::kBullet, 7, u"\u2013"), u"\u2013");
}

// The words a table draws, each with its left edge and baseline (hundredths of a point).
std::vector<TCall> Words(TRenderTable& table) {
  TRecordingWriter writer;
  table.Draw(writer, 0, 0);
  return writer.Only("DrawWord");
}

const TCall& Find(const std::vector<TCall>& words, const std::string& text) {
  const auto it = std::find_if(words.begin(), words.end(), [&](const TCall& c) { return c.Text == text; });
  if (it == words.end()) throw std::runtime_error("no word " + text);
  return *it;
}

// Every line of an item starts at the items' column, its marker ends a gap
// short of it, right-aligned with the other markers; a nested list hangs
// its markers from its item's left edge and indents its own items as much.
TEST(List, ItemsShareOneLeftEdgeWithMarkersInTheIndent) {
  const TFont font = TestFont(10);
  TRenderTable page(std::vector<int32_t>{200});
  TRenderCell* section = page.GetCells(0, 0);
  TRenderList list(*section, TListStyle::kDecimal, font, 24);
  list.SetStart(9);
  list.AddItem()->AddText(u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi", font);
  TRenderCell* second = list.AddItem();
  second->AddParagraph()->AddText(u"omicron", font);
  TRenderList nested(*second, TListStyle::kLowerRoman, font, 24);
  nested.AddItem()->AddText(u"pi rho sigma tau upsilon phi chi psi omega and more words to wrap", font);
  nested.AddItem()->AddText(u"last", font);
  EXPECT_EQ(list.Count(), 2);

  const std::vector<TCall> words = Words(page);
  const std::set<std::string> markers = {"9.", "10.", "i.", "ii."};
  // The left edge of each line: the least x among the words of one baseline.
  std::map<int32_t, int32_t> lineStarts;
  for (const TCall& w : words) {
    if (markers.count(w.Text)) continue;
    auto [it, added] = lineStarts.emplace(w.Args[1], w.Args[0]);
    if (!added) it->second = std::min(it->second, w.Args[0]);
  }
  const int32_t outer = 24 * 100, inner = 48 * 100;
  std::map<int32_t, int> starts;
  for (const auto& [y, x] : lineStarts) ++starts[x];
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_GE(starts[outer], 3);  // the first item's lines and "omicron"
  EXPECT_GE(starts[inner], 3);  // the nested items' lines
  for (const auto& [marker, edge] : std::map<std::string, int32_t>{{"9.", outer}, {"10.", outer}, {"i.", inner}, {"ii.", inner}}) {
    const TCall& m = Find(words, marker);
    EXPECT_EQ(m.Args[0] + TextWidth(font, Utf8ToWide(marker)), edge - TRenderList::kMarkerGap * 100) << marker;
    EXPECT_GE(m.Args[0], edge - 24 * 100) << marker;
  }
  // Markers stand on the baseline of their item's first line.
  EXPECT_EQ(Find(words, "9.").Args[1], Find(words, "alpha").Args[1]);
  EXPECT_EQ(Find(words, "ii.").Args[1], Find(words, "last").Args[1]);
}

// A marker wider than its column is never broken: it reaches out to the left.
TEST(List, WideMarkerStaysWhole) {
  const TFont font = TestFont(10);
  TRenderTable page(std::vector<int32_t>{200});
  TRenderList list(*page.GetCells(0, 0), TListStyle::kUpperRoman, font, 12);
  list.SetStart(3888);
  list.AddItem()->AddText(u"text", font);
  const std::vector<TCall> words = Words(page);
  const TCall& marker = Find(words, "MMMDCCCLXXXVIII.");
  EXPECT_LT(marker.Args[0], 0);
  EXPECT_EQ(Find(words, "text").Args[0], 1200);
  EXPECT_THROW(TRenderList(*page.GetCells(0, 1), TListStyle::kBullet, font, 200), EFolium);
}

// A table of one cell Width points wide holding a sequence.
struct TLine {
  explicit TLine(int32_t Width, TRenderTextAlign Align) : Table(std::vector<int32_t>{Width}) {
    Sequence = static_cast<TRenderSequence*>(Table.GetCells(0, 0)->AddItem(
        0, 0, std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr, Align)));
  }
  TRenderTable Table;
  TRenderSequence* Sequence;
};

// Whatever the alignment, the run after a leader ends at the right edge and
// the dots, one glyph pitch apart on a grid from the line's left edge, fill
// the room between with a space's clearance at either end.
TEST(Leader, FillsTheLineUpToTheNumberAtTheRightEdge) {
  const TFont font = TestFont(10);
  const int32_t dot = TextWidth(font, u"."), space = TextWidth(font, u" "), pitch = dot + space;
  for (const TRenderTextAlign align : {rtaLeft, rtaCenter, rtaRight, rtaJustify}) {
    TLine line(300, align);
    line.Sequence->AddText(u"Getting started", &font);
    line.Sequence->AddLeader(TLeaderStyle::kDots, font);
    line.Sequence->AddText(u"12", &font);
    const std::vector<TCall> words = Words(line.Table);
    ASSERT_EQ(words.size(), 4u) << align;
    EXPECT_EQ(words[0].Args[0], 0) << align;
    const TCall& number = words[3];
    EXPECT_EQ(number.Args[0] + TextWidth(font, u"12"), 30000) << align;
    const TCall& dots = words[2];
    const int32_t count = static_cast<int32_t>(dots.Text.size());
    ASSERT_GT(count, 20) << dots.Text;
    EXPECT_EQ(dots.Text, std::string(static_cast<size_t>(count), '.'));
    EXPECT_EQ(dots.Args[0] % pitch, 0);
    const int32_t titleEnd = words[1].Args[0] + TextWidth(font, u"started");
    const int32_t dotsEnd = dots.Args[0] + (count - 1) * pitch + dot;
    EXPECT_GE(dots.Args[0], titleEnd + space);
    EXPECT_LT(dots.Args[0], titleEnd + space + pitch);
    EXPECT_LE(dotsEnd, number.Args[0] - space);
    EXPECT_GT(dotsEnd, number.Args[0] - space - pitch);
  }
}

// The word before a leader, the leader and the run after it go to the next
// line together; a rule leader is a line between them.
TEST(Leader, KeepsItsNeighboursOnItsLine) {
  const TFont font = TestFont(10);
  const int32_t width = (TextWidth(font, u"Intro chapter") + 3 * (TextWidth(font, u". "))) / 100 + 2;
  TLine line(width, rtaLeft);
  line.Sequence->AddText(u"Intro chapter", &font);
  line.Sequence->AddLeader(TLeaderStyle::kLine, font);
  line.Sequence->AddText(u" 7", &font);
  TRecordingWriter writer;
  line.Table.Draw(writer, 0, 0);
  const std::vector<TCall> words = writer.Only("DrawWord");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_LT(Find(words, "Intro").Args[1], Find(words, "chapter").Args[1]);
  EXPECT_EQ(Find(words, "chapter").Args[0], 0);
  EXPECT_EQ(Find(words, "chapter").Args[1], Find(words, "7").Args[1]);
  EXPECT_EQ(Find(words, "7").Args[0] + TextWidth(font, u"7"), width * 100);
  const std::vector<TCall> rules = writer.Only("DrawLine");
  ASSERT_EQ(rules.size(), 1u);
  const int32_t space = TextWidth(font, u" ");
  EXPECT_NEAR(rules[0].Args[0] * 100, TextWidth(font, u"chapter") + space, 100);
  EXPECT_NEAR((rules[0].Args[0] + rules[0].Args[2]) * 100, Find(words, "7").Args[0] - space, 200);
}

// Letter spacing follows every character of a word and the space between
// words, so a word of n characters measures n spacings more.
TEST(LetterSpacing, MeasuredAfterEveryCharacter) {
  TFont font = TestFont(10);
  const TRenderWord plain(u"Spacing", font);
  font.SetLetterSpacing(150);
  TRenderWord spaced(u"Spacing", font);
  EXPECT_EQ(spaced.XWidth(), const_cast<TRenderWord&>(plain).XWidth() + 7 * 150);
  EXPECT_EQ(spaced.GetHSpacing(), plain.GetHSpacing() + 150);
  EXPECT_EQ(spaced.GetFont().GetLetterSpacing(), 150);
  TFont copy;
  copy = font;
  EXPECT_EQ(copy.GetLetterSpacing(), 150);
}

}  // namespace
}  // namespace folium

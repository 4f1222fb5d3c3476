// Table geometry through the folium command, judged by where poppler finds
// the words (pdftotext -bbox): joined cells, relative column widths, tables
// centred in their space, and row-spanned groups at the end of a page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace folium {
namespace {

using TWord = test::TWordBox;

std::vector<TWord> Words(const std::string& pdf, int page) { return test::WordBoxes(pdf, page); }

// The nth word (from 0) that reads text; fails the test when there is none.
TWord Find(const std::vector<TWord>& words, const std::string& text, int nth = 0) {
  for (const TWord& w : words)
    if (w.Text == text && nth-- == 0) return w;
  ADD_FAILURE() << "no word " << text;
  return {};
}

// Renders the description; its PDF passes qpdf --check.
std::string Render(const std::string& name, const std::string& json) {
  const std::string dir = test::ScratchDir();
  test::WriteFile(dir + "/" + name + ".json", json);
  const std::string pdf = dir + "/" + name + ".pdf";
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/" + name + ".json", "-o", pdf});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  test::ExpectQpdfCheck(pdf);
  return pdf;
}

// A joined cell's words lie within the columns and rows it joins, and use them:
// the colspan's text runs past its first column, the rowspan's (bottom-aligned)
// text stands on the last row's line, below the first row.
TEST(TableGeometry, JoinedCellsFillTheirColumnsAndRows) {
  const std::string pdf = Render("spans", R"({"sections": [[
    {"table": {"widths": [100, 100, 100], "border": 1, "rows": [
      [{"content": "joined words that wrap over both columns the cell fills together, and then some more", "colspan": 2}, "right"],
      [{"content": "Aedge", "align": "right"}, {"content": "Bedge", "align": "right"}, ""],
      ["Lft", "", ""]
    ]}},
    {"table": {"widths": [100, 100], "border": 1, "rows": [
      [{"content": "Tall", "rowspan": 3, "valign": "bottom"}, "rowA"], ["rowB"], ["rowC"]
    ]}}
  ]]})");
  const std::vector<TWord> words = Words(pdf, 1);
  const double left = Find(words, "Lft").XMin;
  const double firstEdge = Find(words, "Aedge").XMax;
  const double secondEdge = Find(words, "Bedge").XMax;
  double widest = 0;
  for (const std::string text : {"joined", "words", "wrap", "both", "columns", "fills", "together,", "more"}) {
    const TWord w = Find(words, text);
    EXPECT_GE(w.XMin, left - 0.5) << text;
    EXPECT_LE(w.XMax, secondEdge + 0.5) << text;
    widest = std::max(widest, w.XMax);
  }
  EXPECT_GT(widest, firstEdge + 10);  // the text uses the second column
  const TWord tall = Find(words, "Tall");
  const TWord rowA = Find(words, "rowA");
  const TWord rowC = Find(words, "rowC");
  EXPECT_GT(tall.YMin, rowA.YMax);
  EXPECT_NEAR(tall.YMax, rowC.YMax, 0.5);
  EXPECT_LT(tall.XMax, rowA.XMin);
}

// In a 400-point cell: a two-column table of shares marks the space's edges,
// a 200-point table centred leaves equal margins, one at the right ends on the
// space's edge, and a 30% column is 120 points wide.
TEST(TableGeometry, PositionAndPercentages) {
  const std::string pdf = Render("relative", R"({"sections": [[
    {"table": {"widths": [400], "border": "none", "rows": [[[
      {"table": {"widths": ["*", "*"], "rows": [["Lft", {"content": "Zed", "align": "right"}]]}},
      {"table": {"widths": [120, 80], "position": "center", "border": 1, "rows": [["Ctr", {"content": "Zed", "align": "right"}]]}},
      {"table": {"widths": [150], "position": "right", "rows": [["Rgt"]]}},
      {"table": {"widths": ["30%", "*"], "border": 1, "rows": [["Pct", "Qcol"]]}}
    ]]]}}
  ]]})");
  const std::vector<TWord> words = Words(pdf, 1);
  const double left = Find(words, "Lft").XMin;
  // The same word at the right of both tables: the space's edge, then the centred table's.
  const double right = std::max(Find(words, "Zed", 0).XMax, Find(words, "Zed", 1).XMax);
  const double leftMargin = Find(words, "Ctr").XMin - left;
  const double rightMargin = right - std::min(Find(words, "Zed", 0).XMax, Find(words, "Zed", 1).XMax);
  EXPECT_NEAR(leftMargin, rightMargin, 0.5);
  EXPECT_NEAR(leftMargin, 100, 0.5);
  EXPECT_NEAR(Find(words, "Rgt").XMin - left, 250, 0.5);
  const double space = right - left;
  EXPECT_NEAR(Find(words, "Qcol").XMin - left, 0.3 * space, 0.5);
}

// Groups of three rows joined by their first cell: every group's label and
// lines are on one page, and the table covers several pages.
TEST(TableGeometry, RowSpannedGroupsMoveToTheNextPageWhole) {
  std::string rows;
  const int groups = 40;
  for (int g = 0; g < groups; ++g) {
    const std::string n = std::to_string(g);
    rows += std::string(g ? "," : "") + R"([{"content": "G)" + n + R"(", "rowspan": 3, "valign": "center"}, "La)" + n +
            R"("], ["Lb)" + n + R"("], ["Lc)" + n + R"("])";
  }
  const std::string pdf = Render("groups", R"({"sections": [[{"table": {"widths": [100, 300], "border": 1,
    "header_rows": 1, "rows": [["Group", "Line"], )" + rows + "]}}]]}");
  std::vector<std::vector<TWord>> pages;
  const int count = std::stoi(test::PdfInfoField(pdf, "Pages"));
  for (int page = 1; page <= count; ++page) pages.push_back(Words(pdf, page));
  ASSERT_GE(pages.size(), 2u);
  const auto pageOf = [&](const std::string& text) {
    for (size_t p = 0; p < pages.size(); ++p)
      for (const TWord& w : pages[p])
        if (w.Text == text) return static_cast<int>(p);
    return -1;
  };
  for (int g = 0; g < groups; ++g) {
    const std::string n = std::to_string(g);
    const int page = pageOf("G" + n);
    EXPECT_GE(page, 0) << n;
    EXPECT_EQ(pageOf("La" + n), page) << n;
    EXPECT_EQ(pageOf("Lb" + n), page) << n;
    EXPECT_EQ(pageOf("Lc" + n), page) << n;
  }
  // The header repeats on every page.
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(Find(pages[p], "Group").Text, "Group") << p;
}

struct TRefused {
  const char* Name;
  std::string Table;  // the table object
  const char* Says;
};

TEST(TableGeometry, RefusedWidthsAndSpansNameThePointer) {
  const TRefused cases[] = {
      {"WidthInPixels", R"({"widths": ["30px"], "rows": []})", "/sections/0/0/table/widths/0: expected a column width"},
      {"PercentOver100", R"({"widths": ["120%"], "rows": []})", "/sections/0/0/table/widths/0: expected a column width"},
      {"PercentsTooWide", R"({"widths": ["60%", "50%"], "rows": []})",
       "/sections/0/0/table/widths: the columns are 532 points wide together; the space available is 483 points"},
      {"NothingToShare", R"({"widths": [483, "*"], "rows": []})",
       "/sections/0/0/table/widths: the columns given in points and percentages are 483 points wide together"},
      {"UnknownPosition", R"({"widths": [100], "position": "middle", "rows": []})",
       "/sections/0/0/table/position: expected one of \"left\", \"center\", \"right\""},
      {"ColspanPastColumns", R"({"widths": [100, 100], "rows": [[{"content": "x", "colspan": 3}]]})",
       "/sections/0/0/table/rows/0/0/colspan: Invalid cell span: the cell in column 0 cannot join 3 columns"},
      {"RowspanPastRows", R"({"widths": [100], "rows": [[{"content": "x", "rowspan": 3}], []]})",
       "/sections/0/0/table/rows/0/0/rowspan: the cell can join at most 2 rows"},
      {"RowspanInHeader", R"({"widths": [100], "header_rows": 1, "rows": [[{"content": "x", "rowspan": 2}], []]})",
       "/sections/0/0/table/rows/0/0/rowspan: the cell can join at most 1 row"},
      {"TooManyCellsBesideSpans", R"({"widths": [100, 100], "rows": [[{"content": "x", "colspan": 2}, "y"]]})",
       "/sections/0/0/table/rows/0/1: the row has no column left for this cell"},
  };
  for (const TRefused& c : cases) {
    const std::string dir = test::ScratchDir();
    test::WriteFile(dir + "/in.json", R"({"sections": [[{"table": )" + c.Table + "}]]}");
    const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", dir + "/out.pdf"});
    EXPECT_EQ(run.ExitCode, 2) << c.Name << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.Says), std::string::npos) << c.Name << ": " << run.Output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.pdf")) << c.Name;
  }
}

}  // namespace
}  // namespace folium

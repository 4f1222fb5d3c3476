// Table geometry: cells joined across columns and rows, column widths
// relative to the space a table gets, and a table's position in that space.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <folium/fonts/font_manager.h>
#include <folium/fonts/measurer.h>
#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/table.h>

#include "layout/recording_writer.h"
#include "support/test_support.h"

namespace folium {
namespace {

using test::TBox;
using test::TCall;
using test::TRecordingWriter;

std::unique_ptr<TBox> Box(int32_t id, int32_t width, int32_t height) {
  return std::make_unique<TBox>(id, width, height);
}

// Where the box of id was drawn: "x,y", or "" when it was not.
std::string BoxAt(const TRecordingWriter& writer, int32_t id) {
  for (const TCall& call : writer.Only("FillRect"))
    if (call.Args[4] == id) return std::to_string(call.Args[0]) + "," + std::to_string(call.Args[1]);
  return "";
}

struct TWidthCase {
  std::vector<TColumnWidth> Widths;
  int32_t Space;
  std::vector<int32_t> Expected;  // empty: refused
  TErrorCode Code = TErrorCode::kDoesNotFit;
};

TEST(ColumnWidths, ResolvedAgainstTheSpace) {
  using W = TColumnWidth;
  const TWidthCase cases[] = {
      {{{W::kPoints, 100}, {W::kPercent, 25}, {W::kShare, 1}, {W::kShare, 2}}, 400, {100, 100, 67, 133}},
      {{{W::kShare, 1}, {W::kShare, 1}, {W::kShare, 1}}, 100, {33, 34, 33}},  // shares fill the space exactly
      {{{W::kPercent, 33.3}, {W::kPoints, 80}}, 500, {167, 80}},                // rounded to the nearest point
      {{{W::kPercent, 100}}, 483, {483}},
      {{{W::kPoints, 200}, {W::kPoints, 283}}, 483, {200, 283}},
      {{{W::kPoints, 200}, {W::kPoints, 315}}, 483, {}},
      {{{W::kPercent, 60}, {W::kPercent, 50}}, 100, {}},
      {{{W::kPoints, 100}, {W::kShare, 1}}, 100, {}},  // nothing left to share
      {{{W::kShare, 0}}, 100, {}, TErrorCode::kInvalidArgument},
      {{{W::kPoints, -1}}, 100, {}, TErrorCode::kInvalidArgument},
  };
  for (const TWidthCase& c : cases) {
    const auto code = test::ErrorCodeOf([&] { EXPECT_EQ(TRenderTable::ResolveWidths(c.Widths, c.Space), c.Expected); });
    if (c.Expected.empty()) {
      EXPECT_EQ(code, c.Code) << c.Space;
    } else {
      EXPECT_FALSE(code.has_value()) << c.Space;
    }
  }
  // The message for absolute widths that do not fit is the one documents know.
  try {
    TRenderTable::ResolveWidths({{W::kPoints, 300}, {W::kPoints, 215}}, 483);
    ADD_FAILURE();
  } catch (const EFolium& e) {
    EXPECT_STREQ(e.what(), "the columns are 515 points wide together; the space available is 483 points");
  }
}

TEST(TablePosition, LeftCentreRight) {
  const std::pair<TTablePosition, std::string> cases[] = {{tpLeft, "5,0"}, {tpCenter, "57,0"}, {tpRight, "109,0"}};
  for (const auto& [position, expected] : cases) {
    TRenderTable page(std::vector<int32_t>{313});
    page.Padding = TRect{5, 0, 3, 0};  // 305 wide inside: 100 points for a table of 200, an odd one to the right
    TRenderTable* table = page.GetCells(0, 0)->AddTable({{TColumnWidth::kPercent, 50}, {TColumnWidth::kPoints, 48}},
                                                        position);
    ASSERT_EQ(table->GetColWidths(), (std::vector<int32_t>{153, 48}));
    table->GetCells(0, 0)->AddItem(0, 0, Box(7, 4, 4));
    TRecordingWriter writer;
    page.Draw(writer, 0, 0);
    EXPECT_EQ(BoxAt(writer, 7), expected);
  }
}

TEST(CellSpan, ColumnsJoinedIntoOneCell) {
  TRenderTable table(std::vector<int32_t>{30, 20, 50});
  table.Border = 0;
  TRenderCell* joined = table.GetCells(0, 0);
  joined->SetSpan(2);
  EXPECT_EQ(joined->GetWidth(), 50);
  EXPECT_EQ(table.GetCells(1, 0)->GetWidth(), 0);
  EXPECT_EQ(table.GetCells(1, 0)->CoveredBy(), joined);
  joined->AddItem(0, 0, Box(1, 45, 10));
  joined->BgColor = 0x33;
  table.GetCells(2, 0)->AddItem(0, 0, Box(2, 5, 5));
  table.GetCells(1, 1)->AddItem(0, 0, Box(3, 5, 5));
  TRecordingWriter writer;
  table.Draw(writer, 0, 0);
  table.DrawOutline(writer, 0, 0);
  EXPECT_EQ(BoxAt(writer, 0x33), "0,0");  // the background over both columns
  EXPECT_EQ(writer.Only("FillRect")[0].ToString(), "FillRect(0,0,50,10,51)");
  EXPECT_EQ(BoxAt(writer, 2), "50,0");
  EXPECT_EQ(BoxAt(writer, 3), "30,10");
  // The line between the first two columns runs in the second row only.
  std::vector<std::string> at30;
  for (const TCall& call : writer.Only("DrawLine"))
    if (call.Args[0] == 30 && call.Args[2] == 0) at30.push_back(call.ToString());
  EXPECT_EQ(at30, (std::vector<std::string>{"DrawLine(30,10,0,5,0,0)"}));
}

struct TRowSpanCase {
  bool RowsFirst;                // the rows exist before the span is set
  int32_t SpanHeight;            // of the joined cell's content
  TRenderVerticalAlign Align;
  std::vector<int32_t> Heights;  // of the three rows
  int32_t ContentY;              // where the joined cell's content is drawn
};

TEST(CellSpan, RowsJoinedShareTheirHeight) {
  const TRowSpanCase cases[] = {
      {true, 30, rvaTop, {20, 20, 20}, 0},    {false, 30, rvaBottom, {20, 20, 20}, 30},
      {true, 30, rvaCenter, {20, 20, 20}, 15}, {false, 70, rvaTop, {20, 20, 30}, 0},
      {true, 70, rvaBottom, {20, 20, 30}, 0},
  };
  for (const TRowSpanCase& c : cases) {
    TRenderTable table(std::vector<int32_t>{30, 30});
    if (c.RowsFirst) table.GetCells(1, 2);
    TRenderCell* joined = table.GetCells(0, 0);
    joined->SetSpan(1, 3);
    joined->VerticalAlign = c.Align;
    joined->BgColor = 0x44;
    joined->AddItem(0, 0, Box(1, 10, c.SpanHeight));
    for (int32_t r = 0; r < 3; ++r) table.GetCells(1, r)->AddItem(0, 0, Box(10 + r, 10, 20));
    ASSERT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetCells(0, 1)->CoveredBy(), joined);
    EXPECT_EQ(table.GetCells(0, 2)->CoveredBy(), joined);
    std::vector<int32_t> heights;
    for (int32_t r = 0; r < 3; ++r) heights.push_back(table.GetRow(r)->GetHeight());
    EXPECT_EQ(heights, c.Heights) << c.SpanHeight;
    int32_t total = 0;
    for (const int32_t h : c.Heights) total += h;
    EXPECT_EQ(joined->AreaHeight(), total);
    TRecordingWriter writer;
    table.Draw(writer, 0, 0);
    table.DrawOutline(writer, 0, 0);
    EXPECT_EQ(writer.Only("FillRect")[0].ToString(), "FillRect(0,0,30," + std::to_string(total) + ",68)");
    EXPECT_EQ(BoxAt(writer, 1), "0," + std::to_string(c.ContentY));
    // No line crosses the joined cell; the right column has all its lines.
    int32_t across = 0;
    for (const TCall& call : writer.Only("DrawLine"))
      if (call.Args[3] == 0 && call.Args[1] > 0 && call.Args[1] < total) {
        EXPECT_EQ(call.Args[0], 30) << call.ToString();
        ++across;
      }
    EXPECT_EQ(across, 2);
  }
}

TEST(CellSpan, RefusedWhereItCannotBe) {
  TRenderTable table(std::vector<int32_t>{10, 10, 10});
  table.GetCells(0, 0)->SetSpan(2, 2);
  TRenderCell* filled = table.GetCells(2, 1);
  filled->AddItem(0, 0, Box(1, 5, 5));
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { table.GetCells(2, 0)->SetSpan(2); }, "past the columns"},
      {[&] { table.GetCells(1, 0)->SetSpan(1, 1); }, "covered"},
      {[&] { table.GetCells(0, 0)->SetSpan(1, 1); }, "spans already"},
      {[&] { filled->SetSpan(1, 2); }, "has content"},
      {[&] { table.GetCells(2, 2)->SetSpan(0, 1); }, "no columns"},
      {[&] { table.GetCells(2, 0)->SetSpan(1, 3); }, "reaches the filled cell"},
  };
  for (const auto& [call, what] : cases) EXPECT_EQ(test::ErrorCodeOf(call), TErrorCode::kInvalidArgument) << what;
}

// A table nested in a cell, as tables in a page's body are.
struct TNested {
  TNested() : Outer(std::vector<int32_t>{100}) {
    auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{40, 60});
    Inner = static_cast<TRenderTable*>(Outer.GetCells(0, 0)->AddItem(0, 0, std::move(table)));
  }
  TRenderTable Outer;
  TRenderTable* Inner;
};

// Groups of three rows, each 10 high, the first cell of each group joined down the three.
void AddGroups(TRenderTable* table, int32_t groups) {
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t row = table->GetRowCount();
    TRenderCell* label = table->GetCells(0, row);
    label->SetSpan(1, 3);
    label->AddItem(0, 0, Box(100 + g, 10, 5));
    for (int32_t k = 0; k < 3; ++k) table->GetCells(1, row + k)->AddItem(0, 0, Box(g * 3 + k, 10, 10));
  }
}

TEST(CellSpan, RowSpanEndCoversTheGroup) {
  TNested n;
  AddGroups(n.Inner, 2);
  for (const auto& [index, end] : {std::pair{0, 2}, {1, 2}, {2, 2}, {3, 5}, {5, 5}})
    EXPECT_EQ(n.Inner->RowSpanEnd(index), end) << index;
}

TEST(CellSpan, JoinedRowsMoveToTheNextPieceTogether) {
  for (const int32_t y : {35, 65, 85}) {
    TNested n;
    AddGroups(n.Inner, 3);
    int32_t splitHeight = 0;
    n.Inner->Split(y, splitTest, splitHeight);
    EXPECT_EQ(splitHeight, y / 30 * 30) << y;  // whole groups only
    std::unique_ptr<TRenderAtom> rest(n.Inner->Split(y, splitRegular, splitHeight));
    auto* continuation = dynamic_cast<TRenderTable*>(rest.get());
    ASSERT_NE(continuation, nullptr);
    EXPECT_EQ(n.Inner->GetRowCount(), y / 30 * 3) << y;
    EXPECT_EQ(continuation->GetRowCount(), 9 - y / 30 * 3) << y;
    EXPECT_EQ(continuation->GetCells(0, 0)->GetRowSpan(), 3);
    EXPECT_EQ(continuation->GetHeight(), 90 - y / 30 * 30);
  }
}

TEST(CellSpan, GroupTallerThanThePieceIsDividedAsSingleRows) {
  TNested n;
  AddGroups(n.Inner, 2);
  int32_t splitHeight = 0;
  // Tried: nothing fits, the group would move on whole.
  n.Inner->Split(25, splitTest, splitHeight);
  EXPECT_EQ(splitHeight, 0);
  EXPECT_EQ(n.Inner->GetRowCount(), 6);
  EXPECT_EQ(n.Inner->GetCells(0, 0)->GetRowSpan(), 3);
  // Forced: the rows divide and the joined cell stays in its first row, with a warning.
  const auto warned = [] {
    for (const std::string& warning : DefaultMeasurer().Fonts().Warnings())
      if (warning.starts_with("Rows joined by a row span are taller than a page")) return true;
    return false;
  };
  ASSERT_FALSE(warned());
  std::unique_ptr<TRenderAtom> rest(n.Inner->Split(25, splitForced, splitHeight));
  EXPECT_TRUE(warned());
  auto* continuation = dynamic_cast<TRenderTable*>(rest.get());
  ASSERT_NE(continuation, nullptr);
  EXPECT_EQ(n.Inner->GetRowCount(), 2);
  EXPECT_EQ(n.Inner->GetCells(0, 0)->GetRowSpan(), 1);
  EXPECT_EQ(n.Inner->GetCells(0, 1)->CoveredBy(), nullptr);
  EXPECT_EQ(n.Inner->GetHeight(), 20);
  ASSERT_EQ(continuation->GetRowCount(), 4);
  EXPECT_EQ(continuation->GetCells(0, 1)->GetRowSpan(), 3);  // the next group keeps its span
  EXPECT_EQ(continuation->GetHeight(), 40);
}

}  // namespace
}  // namespace folium

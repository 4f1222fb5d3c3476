#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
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

TEST(RenderTable, CellsAreCreatedOnDemand) {
  TRenderTable table(std::vector<int32_t>{100, 50, 50});
  EXPECT_EQ(table.GetWidth(), 200);
  EXPECT_EQ(table.GetRowCount(), 0);
  TRenderCell* cell = table.GetCells(2, 3);
  EXPECT_EQ(table.GetRowCount(), 4);
  EXPECT_EQ(cell, table.GetRow(3)->GetCell(2));
  EXPECT_EQ(cell->GetWidth(), 50);
  EXPECT_EQ(table.GetRow(3)->GetWidth(), 200);
  EXPECT_EQ(table.GetRow(3)->GetParent(), &table);
  for (const auto& [x, y, message] : {std::tuple{3, 0, "Cell indexes (3,0) out of bounds"},
                                      std::tuple{-1, 0, "Cell indexes (-1,0) out of bounds"},
                                      std::tuple{0, -2, "Cell indexes (0,-2) out of bounds"}}) {
    try {
      table.GetCells(x, y);
      ADD_FAILURE() << message;
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kInvalidArgument) << e.what();
      // The message callers match, then what was wrong.
      EXPECT_TRUE(std::string_view(e.what()).starts_with(std::string(message) + ": the table has 3 columns"))
          << e.what();
    }
  }
  EXPECT_EQ(test::ErrorCodeOf([&] { table.GetRow(4); }), TErrorCode::kInvalidArgument);
  EXPECT_EQ(table.GetRowCount(), 4);
}

TEST(RenderTable, ForceRowsAddsBodyRowsBeforeTheFooter) {
  TRenderTable table(std::vector<int32_t>{100});
  for (int k = 0; k < 3; ++k) table.AddRow();
  TRenderRow* header = table.GetRow(0);
  TRenderRow* body = table.GetRow(1);
  TRenderRow* footer = table.GetRow(2);
  table.ForceRows(0);
  EXPECT_EQ(table.GetRowCount(), 3);
  table.ForceRows(2);
  ASSERT_EQ(table.GetRowCount(), 5);
  EXPECT_EQ(table.GetRow(0), header);
  EXPECT_EQ(table.GetRow(1), body);
  EXPECT_EQ(table.GetRow(4), footer);
}

struct TAdjustCase {
  bool HasFooter;
  int32_t Rows;
  int32_t Y;
  int32_t ForceHeight;  // of the row above the last
};

TEST(RenderTable, AdjustFooter) {
  const TAdjustCase cases[] = {
      {true, 3, 100, 80}, {true, 3, 30, 0}, {true, 3, 20, 0}, {false, 3, 100, 0}, {true, 1, 100, 0},
  };
  for (const TAdjustCase& c : cases) {
    TRenderTable table(std::vector<int32_t>{100});
    table.HasFooter = c.HasFooter;
    for (int k = 0; k < c.Rows; ++k) table.GetCells(0, k)->AddItem(0, 0, Box(k, 10, 10));
    table.AdjustFooter(c.Y);
    const int32_t above = c.Rows >= 2 ? c.Rows - 2 : 0;
    EXPECT_EQ(table.GetRow(above)->GetForceHeight(), c.ForceHeight) << c.Y;
    if (c.ForceHeight != 0) {
      EXPECT_EQ(table.GetHeight(), c.Y);
    }
  }
}

struct TBorderCase {
  int32_t TableBorder;
  int32_t UpperBottom;
  int32_t LowerTop;
  int32_t Expected;  // width of the shared edge; -1 = not drawn
};

TEST(RenderTable, BorderResolution) {
  const TBorderCase cases[] = {
      {1, 2, -2, 2}, {1, 2, -1, -1}, {1, -2, -2, 1}, {1, -2, 3, 3}, {-1, -2, -2, -1}, {-1, 0, -2, 0},
      {0, -2, -2, 0}, {1, -1, 4, 4},
  };
  for (const TBorderCase& c : cases) {
    TRenderTable table(std::vector<int32_t>{30});
    table.Border = c.TableBorder;
    table.GetCells(0, 0)->AddItem(0, 0, Box(1, 10, 10));
    table.GetCells(0, 1)->AddItem(0, 0, Box(2, 10, 20));
    table.GetCells(0, 0)->BorderBottom = c.UpperBottom;
    table.GetCells(0, 1)->BorderTop = c.LowerTop;
    TRecordingWriter writer;
    table.DrawOutline(writer, 5, 7);
    int32_t found = -1;
    for (const TCall& call : writer.Only("DrawLine"))
      if (call.Args[1] == 17 && call.Args[3] == 0) found = call.Args[4];
    EXPECT_EQ(found, c.Expected) << c.TableBorder << " " << c.UpperBottom << " " << c.LowerTop;
  }
}

TEST(RenderTable, GridLines) {
  TRenderTable table(std::vector<int32_t>{30, 20});
  table.GetCells(1, 1)->AddItem(0, 0, Box(1, 10, 10));
  table.GetCells(0, 0)->BorderRight = 3;  // shared with cell (1, 0): the right cell's -2 keeps it
  table.GetCells(1, 0)->BorderLeft = -2;
  table.GetCells(1, 1)->BorderBottom = 2;
  TRecordingWriter writer;
  table.DrawOutline(writer, 0, 0);
  std::vector<std::string> lines;
  for (const TCall& call : writer.Calls) lines.push_back(call.ToString());
  // Row 0 is 0 high, row 1 is 10 high. Neighbouring edges of one width on one
  // line are one line: a horizontal line across both columns on each of the
  // row edges but the last, which changes width; then the vertical lines, the
  // middle one in two widths.
  EXPECT_EQ(lines, (std::vector<std::string>{"DrawLine(0,0,50,0,0,0)", "DrawLine(0,0,50,0,0,0)",
                                             "DrawLine(0,10,30,0,0,0)", "DrawLine(30,10,20,0,2,0)",
                                             "DrawLine(0,0,0,10,0,0)",
                                             "DrawLine(30,0,0,0,3,0)", "DrawLine(30,0,0,10,0,0)",
                                             "DrawLine(50,0,0,10,0,0)"}));
  table.Border = -1;
  table.GetCells(0, 0)->BorderRight = -2;
  table.GetCells(1, 1)->BorderBottom = -2;
  TRecordingWriter none;
  table.DrawOutline(none, 0, 0);
  EXPECT_TRUE(none.Calls.empty());
}

TEST(RenderTable, NestedTablesDrawTheirGridInPlace) {
  TRenderTable outer(std::vector<int32_t>{100});
  outer.Border = -1;
  outer.Padding = TRect{4, 6, 0, 0};
  auto inner = std::make_unique<TRenderTable>(std::vector<int32_t>{20});
  inner->GetCells(0, 0)->AddItem(0, 0, Box(1, 10, 10));
  outer.GetCells(0, 0)->AddItem(3, 2, std::move(inner));
  TRecordingWriter writer;
  outer.DrawOutline(writer, 100, 200);
  ASSERT_FALSE(writer.Calls.empty());
  EXPECT_EQ(writer.Calls[0].ToString(), "DrawLine(107,208,20,0,0,0)");
}

TEST(RenderTable, BackgroundsThenContentThenBorders) {
  // Two rows: the first painted as a row with one cell of its own colour, the
  // second in one cell, which holds a nested table with a background of its own.
  TRenderTable table(std::vector<int32_t>{30, 20});
  table.Padding = TRect{1, 1, 1, 1};
  TRenderRow* first = table.AddRow();
  first->BgColor = 0xA0;
  first->GetCell(1)->BgColor = 0xA1;
  first->GetCell(0)->AddItem(0, 0, Box(1, 10, 10));
  first->GetCell(1)->AddItem(0, 0, Box(2, 10, 4));
  TRenderRow* second = table.AddRow();
  second->GetCell(0)->BgColor = 0xA2;
  second->GetCell(0)->AddItem(0, 0, Box(3, 10, 5));
  auto nested = std::make_unique<TRenderTable>(std::vector<int32_t>{15});
  nested->GetCells(0, 0)->BgColor = 0xA3;
  nested->GetCells(0, 0)->AddItem(0, 0, Box(4, 10, 6));
  second->GetCell(1)->AddItem(0, 0, std::move(nested));
  TRecordingWriter writer;
  table.Draw(writer, 10, 20);
  table.DrawOutline(writer, 10, 20);
  std::vector<std::string> calls;
  for (const TCall& call : writer.Calls)
    if (call.Op != "DrawLine") calls.push_back(call.ToString());
  // Row 0 is 12 high, row 1 is 8; the nested table draws its own background
  // before its own content, as content of its cell.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "FillRect(10,20,50,12,160)", "FillRect(40,20,20,12,161)", "FillRect(10,32,30,8,162)",
                       "FillRect(11,21,10,10,1)", "FillRect(41,21,10,4,2)", "FillRect(11,33,10,5,3)",
                       "FillRect(41,33,15,6,163)", "FillRect(41,33,10,6,4)"}));
  // The borders of both tables come after everything else.
  const size_t lines = writer.Only("DrawLine").size();
  ASSERT_GT(lines, 0u);
  for (size_t k = writer.Calls.size() - lines; k < writer.Calls.size(); ++k)
    EXPECT_EQ(writer.Calls[k].Op, "DrawLine") << k;
}

// A table nested in a cell of an outer table, the way paragraphs and sections nest.
struct TNested {
  TNested() : Outer(std::vector<int32_t>{100}) {
    auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{100});
    Inner = static_cast<TRenderTable*>(Outer.GetCells(0, 0)->AddItem(0, 0, std::move(table)));
  }
  TRenderTable Outer;
  TRenderTable* Inner;
};

TEST(TableSplit, NestedTableThatFitsIsNotSplit) {
  for (const TRenderSplitMode mode : {splitTest, splitRegular, splitForced}) {
    TNested n;
    for (int k = 0; k < 3; ++k) n.Inner->GetCells(0, k)->AddItem(0, 0, Box(k, 10, 10));
    int32_t splitHeight = 9;
    EXPECT_EQ(n.Inner->Split(30, mode, splitHeight), nullptr);
    EXPECT_EQ(splitHeight, 0);
    EXPECT_EQ(n.Inner->GetRowCount(), 3);
  }
}

TEST(TableSplit, HeaderAndFooterRepeatOnEveryPiece) {
  TNested n;
  n.Inner->HasHeader = true;
  n.Inner->HasFooter = true;
  n.Inner->BgColor = 0x111111;
  n.Inner->Border = 2;
  n.Inner->Padding = TRect{1, 0, 0, 0};
  n.Inner->Clipping = true;
  for (int k = 0; k < 6; ++k) n.Inner->GetCells(0, k)->AddItem(0, 0, Box(k, 10, 10));
  TRenderRow* header = n.Inner->GetRow(0);
  TRenderRow* footer = n.Inner->GetRow(5);
  int32_t splitHeight = 0;
  n.Inner->Split(35, splitTest, splitHeight);
  EXPECT_EQ(splitHeight, 30);  // header, one body row, footer
  std::unique_ptr<TRenderAtom> rest(n.Inner->Split(35, splitRegular, splitHeight));
  auto* continuation = dynamic_cast<TRenderTable*>(rest.get());
  ASSERT_NE(continuation, nullptr);
  EXPECT_TRUE(n.Inner->GetSplitted());
  EXPECT_EQ(n.Inner->GetRowCount(), 3);
  EXPECT_EQ(n.Inner->GetRow(0), header);
  EXPECT_EQ(n.Inner->GetRow(2), footer);
  EXPECT_EQ(n.Inner->GetHeight(), 30);  // a nested table's footer is not stretched
  ASSERT_EQ(continuation->GetRowCount(), 5);
  EXPECT_EQ(continuation->GetRow(0), header);
  EXPECT_EQ(continuation->GetRow(4), footer);
  EXPECT_EQ(header->GetParent(), continuation);
  EXPECT_EQ(footer->GetParent(), continuation);
  EXPECT_EQ(continuation->GetParent(), nullptr);
  EXPECT_EQ(continuation->BgColor, 0x111111);
  EXPECT_EQ(continuation->Border, 2);
  EXPECT_EQ(continuation->Padding, (TRect{1, 0, 0, 0}));
  EXPECT_TRUE(continuation->HasHeader && continuation->HasFooter);
  EXPECT_TRUE(continuation->Clipping);  // its cells clip as the first piece's do
  // The moved rows learn their table when it walks them.
  continuation->GetHeight();
  EXPECT_EQ(continuation->GetRow(1)->GetParent(), continuation);
  // Both pieces draw the same header first.
  TRecordingWriter first;
  n.Inner->Draw(first, 0, 0);
  TRecordingWriter second;
  continuation->Draw(second, 0, 0);
  EXPECT_EQ(first.Only("FillRect")[1].ToString(), "FillRect(1,0,10,10,0)");
  EXPECT_EQ(second.Only("FillRect")[1].ToString(), "FillRect(1,0,10,10,0)");
}

// Rows from a source are made only as far as the cut needs, go to the piece
// that shows them, and the rest of the source passes to the continuation:
// the pieces together show every row once, in order, with the header and
// footer on each. Cases: header and footer or neither; rows that stop at a
// cut; rows held before the source's.
TEST(TableSplit, RowsFromASourceAreMadeAsTheCutsReachThem) {
  struct TCase {
    bool repeated;      // header and footer rows
    int32_t held;       // body rows the table holds before the source's
    int32_t rows;       // rows the source makes
    int32_t pieceRows;  // body rows of 10 points on a piece of 45 (with the repeated rows: 25)
  };
  for (const TCase c : {TCase{true, 0, 7, 2}, TCase{false, 0, 8, 4}, TCase{true, 2, 5, 2}, TCase{false, 1, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << c.repeated << " " << c.held << " " << c.rows);
    TNested n;
    n.Inner->HasHeader = n.Inner->HasFooter = c.repeated;
    int32_t id = 100;
    if (c.repeated) n.Inner->GetCells(0, 0)->AddItem(0, 0, Box(-1, 10, 10));
    for (int32_t k = 0; k < c.held; ++k) n.Inner->AddRow()->GetCell(0)->AddItem(0, 0, Box(id++, 10, 10));
    if (c.repeated) n.Inner->AddRow()->GetCell(0)->AddItem(0, 0, Box(-2, 10, 10));
    int32_t made = 0;
    n.Inner->SetRowSource(MakeRowSource([&](TRenderRow& row) {
      if (made == c.rows) return false;
      row.GetCell(0)->AddItem(0, 0, Box(id++, 10, 10));
      ++made;
      return true;
    }));
    std::vector<int32_t> shown;
    std::unique_ptr<TRenderAtom> owner;
    TRenderTable* piece = n.Inner;
    for (int pieces = 0; piece != nullptr; ++pieces) {
      ASSERT_LT(pieces, 20);
      int32_t splitHeight = 0;
      std::unique_ptr<TRenderAtom> rest = piece->Split(45, splitRegular, splitHeight);
      // No row is made past the one that overflows the cut.
      EXPECT_LE(id - 100, static_cast<int32_t>(shown.size()) + c.pieceRows + 1);
      const int32_t first = c.repeated ? 1 : 0;
      const int32_t last = piece->GetRowCount() - (c.repeated ? 1 : 0);
      EXPECT_LE(last - first, c.pieceRows);
      TRecordingWriter writer;
      piece->Draw(writer, 0, 0);
      const std::vector<TCall> fills = writer.Only("FillRect");
      if (c.repeated) {
        ASSERT_GE(fills.size(), 2u);
        EXPECT_EQ(fills.front().Args.back(), -1);
        EXPECT_EQ(fills.back().Args.back(), -2);
      }
      for (const TCall& fill : fills)
        if (fill.Args.back() >= 100) shown.push_back(fill.Args.back());
      // The source went on with the continuation, or ran out here.
      EXPECT_FALSE(piece->HasRowSource());
      owner = std::move(rest);
      piece = static_cast<TRenderTable*>(owner.get());
    }
    ASSERT_EQ(static_cast<int32_t>(shown.size()), c.held + c.rows);
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], 100 + static_cast<int32_t>(k));
  }
}

TEST(TableSplit, RowDividedCellByCell) {
  // Cell 0 holds a sequence of three 10-high lines; cell 1 one 25-high box.
  auto make = [](TRenderTable& table) {
    auto sequence = std::make_unique<TRenderSequence>();
    for (int k = 0; k < 3; ++k) sequence->AddItem(std::make_unique<TBox>(k, 50, 10));
    table.GetCells(0, 0)->AddItem(0, 0, std::move(sequence));
    table.GetCells(1, 0)->AddItem(0, 0, std::make_unique<TBox>(9, 10, 25));
  };
  TNested n;
  TRenderTable table(std::vector<int32_t>{50, 50});
  make(table);
  TRenderRow* row = table.GetRow(0);
  int32_t splitHeight = 0;
  EXPECT_EQ(row->Split(25, splitTest, splitHeight), nullptr);
  EXPECT_EQ(splitHeight, 25);  // the box fits exactly and stays whole; the text leaves 20
  std::unique_ptr<TRenderAtom> rest(row->Split(25, splitRegular, splitHeight));
  auto* continuation = dynamic_cast<TRenderRow*>(rest.get());
  ASSERT_NE(continuation, nullptr);
  EXPECT_EQ(continuation->GetCellCount(), 2);
  EXPECT_EQ(continuation->GetCell(0)->GetHeight(), 10);
  EXPECT_EQ(continuation->GetCell(1)->GetHeight(), 0);  // a fresh, empty cell
  EXPECT_EQ(continuation->GetCell(0)->GetParent(), continuation);
  EXPECT_EQ(row->GetHeight(), 25);

  // A cell that must be divided but can leave nothing moves the whole row in
  // regular mode; forced mode divides what it can.
  TRenderTable tight(std::vector<int32_t>{50, 50});
  make(tight);
  tight.GetCells(1, 0)->FAtoms.Clear();
  tight.GetCells(1, 0)->AddItem(0, 0, std::make_unique<TBox>(8, 10, 5));
  tight.GetCells(1, 0)->AddItem(0, 5, std::make_unique<TBox>(8, 10, 30));  // two atoms: cannot divide
  EXPECT_EQ(tight.GetRow(0)->Split(25, splitRegular, splitHeight), nullptr);
  std::unique_ptr<TRenderAtom> forced(tight.GetRow(0)->Split(25, splitForced, splitHeight));
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(tight.GetCells(0, 0)->GetHeight(), 20);
}

}  // namespace
}  // namespace folium

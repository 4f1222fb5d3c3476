#include <gtest/gtest.h>

#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/platform/bitmap.h>
#include <folium/layout/image.h>

#include "layout/recording_writer.h"

namespace folium {
namespace {

using test::TBox;
using test::TCall;
using test::TestFont;
using test::TRecordingWriter;

std::unique_ptr<TBox> Box(int32_t id, int32_t width, int32_t height) {
  return std::make_unique<TBox>(id, width, height);
}

TEST(RenderCell, PaddingFallsBackSideBySide) {
  TRenderTable table(std::vector<int32_t>{100});
  table.Padding = TRect{2, 3, 4, 5};
  TRenderCell* cell = table.GetCells(0, 0);
  EXPECT_EQ(cell->GetPadding(), (TRect{2, 3, 4, 5}));
  EXPECT_EQ(cell->GetHeight(), 8);  // empty: the vertical padding
  cell->Padding.Left = 0;
  EXPECT_EQ(cell->GetPadding(), (TRect{0, 3, 4, 5}));
  EXPECT_EQ(cell->InternalWidth(), 96);
  cell->AddItem(0, 0, Box(1, 10, 20));
  cell->AddItem(5, 30, Box(2, 10, 5));
  EXPECT_EQ(cell->GetHeight(), 35 + 8);
}

TEST(RenderCell, WithoutRowItHasNoPadding) {
  TRenderCell cell(10, nullptr);
  EXPECT_THROW(cell.GetPadding(), EInvalidCast);
}

struct TAlignCase {
  TRenderVerticalAlign Align;
  int32_t CellHeight;
  int32_t Top;
};

TEST(RenderCell, VerticalAlignment) {
  const TAlignCase cases[] = {
      {rvaTop, 21, 0}, {rvaCenter, 21, 14}, {rvaBottom, 21, 29}, {rvaCenter, 50, 0}, {rvaBottom, 50, 0},
  };
  for (const TAlignCase& c : cases) {
    TRenderTable table(std::vector<int32_t>{40, 40});
    table.GetCells(0, 0)->AddItem(0, 0, Box(1, 10, 50));
    TRenderCell* cell = table.GetCells(1, 0);
    cell->VerticalAlign = c.Align;
    cell->AddItem(0, 0, Box(2, 10, c.CellHeight));
    TRecordingWriter writer;
    table.Draw(writer, 0, 0);
    const std::vector<TCall> boxes = writer.Only("FillRect");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Args[1], c.Top) << int(c.Align) << " " << c.CellHeight;
  }
}

TEST(RenderCell, BackgroundOnlyWhenItDiffers) {
  TRenderTable table(std::vector<int32_t>{40, 40});
  TRenderRow* row = table.AddRow();
  row->BgColor = 0x00FF00;
  row->GetCell(0)->BgColor = 0x00FF00;
  row->GetCell(1)->BgColor = 0x0000FF;
  row->GetCell(1)->AddItem(0, 0, Box(7, 10, 30));
  TRecordingWriter writer;
  table.Draw(writer, 0, 0);
  std::vector<std::string> fills;
  for (const TCall& call : writer.Only("FillRect")) fills.push_back(call.ToString());
  // The row paints itself; cell 0 matches it; cell 1 paints the full row height.
  EXPECT_EQ(fills, (std::vector<std::string>{"FillRect(0,0,80,30,65280)", "FillRect(40,0,40,30,255)",
                                             "FillRect(40,0,10,30,7)"}));
}

TEST(RenderCell, ClippingWrapsTheContentOnly) {
  TRenderTable table(std::vector<int32_t>{40});
  table.Clipping = true;
  TRenderCell* cell = table.GetCells(0, 0);
  cell->BgColor = 0x123456;
  cell->AddItem(0, 0, Box(7, 10, 30));
  TRecordingWriter writer;
  table.Draw(writer, 5, 6);
  std::vector<std::string> calls;
  for (const TCall& call : writer.Calls) calls.push_back(call.ToString());
  EXPECT_EQ(calls, (std::vector<std::string>{"FillRect(5,6,40,30,1193046)", "SetClip(5,6,40,30)",
                                             "FillRect(5,6,10,30,7)", "RemoveClip()"}));
}

TEST(RenderCell, AddTextKeepsTheFirstAlignment) {
  const TFont font = TestFont();
  TRenderTable table(std::vector<int32_t>{200});
  TRenderCell* cell = table.GetCells(0, 0);
  cell->AddText(u"one", font, rtaCenter);
  cell->AddText(u"two", font, rtaRight);
  ASSERT_EQ(cell->Atoms().Count(), 1);
  auto* sequence = dynamic_cast<TRenderSequence*>(cell->Atoms()[0]);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetAlign(), rtaCenter);
  EXPECT_EQ(sequence->Items().Count(), 2);
  EXPECT_EQ(sequence->GetParent(), cell);
}

TEST(RenderCell, AddTextAfterAnotherAtomStartsASequence) {
  const TFont font = TestFont();
  TRenderTable table(std::vector<int32_t>{200});
  TRenderCell* cell = table.GetCells(0, 0);
  cell->AddItem(0, 0, Box(1, 10, 10));
  cell->AddText(u"text", font, rtaLeft, "link");
  ASSERT_EQ(cell->Atoms().Count(), 2);
  auto* sequence = dynamic_cast<TRenderSequence*>(cell->Atoms()[1]);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetX(), 0);
  EXPECT_EQ(sequence->GetY(), 0);
  EXPECT_EQ(sequence->Items()[0]->LinkTarget, "link");
}

TEST(RenderCell, AddTextItemCases) {
  const TFont font = TestFont();
  TRenderTable table(std::vector<int32_t>{200});
  // Empty cell: a justified sequence holding the item.
  TRenderCell* empty = table.GetCells(0, 0);
  TRenderAtom* item = empty->AddTextItem(Box(1, 10, 10));
  auto* sequence = dynamic_cast<TRenderSequence*>(empty->Atoms()[0]);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetAlign(), rtaJustify);
  EXPECT_EQ(sequence->Items()[0], item);
  // A cell ending with a sequence: appended to it.
  TRenderCell* text = table.GetCells(0, 1);
  text->AddText(u"word", font, rtaCenter);
  text->AddTextItem(Box(2, 10, 10));
  EXPECT_EQ(text->Atoms().Count(), 1);
  EXPECT_EQ(static_cast<TRenderSequence*>(text->Atoms()[0])->Items().Count(), 2);
  // Paragraphs: the newest paragraph gets it.
  TRenderCell* paragraph = text->AddParagraph();
  TRenderAtom* inline2 = text->AddTextItem(Box(3, 10, 10));
  ASSERT_EQ(paragraph->Atoms().Count(), 1);
  EXPECT_EQ(static_cast<TRenderSequence*>(paragraph->Atoms()[0])->Items()[0], inline2);
}

TEST(RenderCell, AddParagraphTurnsTheContentIntoTheFirstParagraph) {
  const TFont font = TestFont();
  TRenderTable table(std::vector<int32_t>{200});
  table.Padding = TRect{1, 1, 1, 1};
  TRenderCell* cell = table.GetCells(0, 0);
  cell->Padding = TRect{10, -1, 20, 3};
  cell->Indent = 7;
  cell->AddText(u"first", font);
  TRenderAtom* firstSequence = cell->Atoms()[0];
  TRenderCell* second = cell->AddParagraph();
  ASSERT_EQ(cell->Atoms().Count(), 1);
  auto* paragraphs = dynamic_cast<TRenderTable*>(cell->Atoms()[0]);
  ASSERT_NE(paragraphs, nullptr);
  EXPECT_EQ(paragraphs->GetWidth(), 200 - 10 - 20);  // the content width when it was made
  EXPECT_EQ(paragraphs->Border, -1);
  EXPECT_EQ(cell->Padding, (TRect{-1, -1, -1, -1}));
  EXPECT_EQ(cell->Indent, 0);
  ASSERT_EQ(paragraphs->GetRowCount(), 2);
  TRenderCell* first = paragraphs->GetCells(0, 0);
  EXPECT_EQ(first->Atoms()[0], firstSequence);
  EXPECT_EQ(firstSequence->GetParent(), first);
  EXPECT_EQ(first->Padding, (TRect{10, -1, 20, 3}));
  EXPECT_EQ(first->GetPadding(), (TRect{10, 0, 20, 3}));
  EXPECT_EQ(first->Indent, 7);
  EXPECT_EQ(second, paragraphs->GetCells(0, 1));
  EXPECT_TRUE(second->Atoms().Empty());
  EXPECT_EQ(second->GetPadding(), (TRect{0, 0, 0, 0}));
  cell->AddText(u"later", font);
  EXPECT_EQ(second->Atoms().Count(), 1);
  TRenderCell* third = cell->AddParagraph();
  EXPECT_EQ(paragraphs->GetRowCount(), 3);
  EXPECT_EQ(third, paragraphs->GetCells(0, 2));
  // An empty cell gets the paragraph table and its first, empty paragraph.
  TRenderCell* fresh = table.GetCells(0, 1);
  TRenderCell* only = fresh->AddParagraph();
  EXPECT_EQ(static_cast<TRenderTable*>(fresh->Atoms()[0])->GetRowCount(), 1);
  EXPECT_EQ(only->Atoms().Count(), 0);
}

struct TCellSplitCase {
  const char* Name;
  int32_t Atoms;        // boxes stacked at the top, each 30 high
  int32_t FirstY;       // FY of the first atom
  int32_t Y;
  bool Divided;
};

TEST(RenderCell, OnlyOneAtomAtTheTopDivides) {
  const TCellSplitCase cases[] = {
      {"one sequence", 1, 0, 40, true},  {"fits exactly", 1, 0, 60, false},
      {"two atoms", 2, 0, 40, false},    {"atom lower", 1, 10, 40, false},
      {"no room for padding", 1, 0, 4, false},
  };
  for (const TCellSplitCase& c : cases) {
    TRenderTable table(std::vector<int32_t>{100});
    table.Padding = TRect{0, 2, 0, 2};
    TRenderCell* cell = table.GetCells(0, 0);
    cell->VerticalAlign = rvaBottom;
    cell->LinkTarget = "keep";
    cell->BgColor = 0x010203;
    auto sequence = std::make_unique<TRenderSequence>();
    TRenderSequence* s = sequence.get();
    cell->AddItem(3, c.FirstY, std::move(sequence));
    s->AddItem(Box(1, 90, 28));
    s->AddItem(Box(2, 90, 28));
    for (int k = 1; k < c.Atoms; ++k) cell->AddItem(0, 56, Box(3, 10, 10));
    int32_t testHeight = 0;
    cell->Split(c.Y, splitTest, testHeight);
    int32_t ignored = 0;
    std::unique_ptr<TRenderAtom> rest(cell->Split(c.Y, splitRegular, ignored));
    EXPECT_EQ(rest != nullptr, c.Divided) << c.Name;
    if (!rest) continue;
    EXPECT_EQ(testHeight, 28 + 4) << c.Name;
    auto* continuation = dynamic_cast<TRenderCell*>(rest.get());
    ASSERT_NE(continuation, nullptr);
    EXPECT_EQ(cell->VerticalAlign, rvaTop);
    EXPECT_EQ(continuation->VerticalAlign, rvaTop);
    EXPECT_EQ(continuation->BgColor, 0x010203);
    EXPECT_EQ(continuation->LinkTarget, "");
    EXPECT_EQ(continuation->Padding, (TRect{-1, -1, -1, -1}));
    ASSERT_EQ(continuation->Atoms().Count(), 1);
    EXPECT_EQ(continuation->Atoms()[0]->GetX(), 3);
    EXPECT_EQ(continuation->Atoms()[0]->GetParent(), continuation);
  }
}

TEST(RenderImage, SizesAndDrawing) {
  TBitmap bitmap(40, 30);
  TRenderImage natural(bitmap, false);
  EXPECT_EQ(natural.GetWidth(), 40);
  EXPECT_EQ(natural.GetHeight(), 30);
  EXPECT_NE(natural.GetImage().GetSerial(), bitmap.GetSerial());  // a private copy
  TRenderImage proportional(100, bitmap, true);
  EXPECT_EQ(proportional.GetHeight(), 75);
  TRenderImage exact(7, 9, bitmap, false);
  EXPECT_EQ(exact.GetWidth(), 7);
  EXPECT_EQ(exact.GetHeight(), 9);
  TRecordingWriter writer;
  proportional.LinkTarget = "img";
  proportional.Draw(writer, 2, 3);
  ASSERT_EQ(writer.Calls.size(), 2u);
  EXPECT_EQ(writer.Calls[0].ToString(), "SetLink(2,3,102,78,img)");
  EXPECT_EQ(writer.Calls[1].ToString(), "DrawImage(2,3,100,75,40,1)");
  int32_t splitHeight = 5;
  EXPECT_EQ(exact.Split(3, splitForced, splitHeight), nullptr);
  EXPECT_EQ(splitHeight, 0);
}

}  // namespace
}  // namespace folium

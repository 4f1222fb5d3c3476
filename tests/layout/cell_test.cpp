/*
 * Builds small tables, fills their cells and checks the geometry the cells report, the calls they
 * make on drawing and the tree they hold afterwards. Most drawing tests send the table to a
 * recording writer and compare its calls as text, so both the order and the numbers count; one
 * test renders a real PDF and reads its pixels. A cell's free-drawing canvas is open only until
 * the first draw, so tests that use it record first and draw afterwards. The remaining tests cover
 * how text and paragraphs are added, how a cell divides at a height, and the image atom.
 */
#include <gtest/gtest.h>

#include <folium/component/render_writers.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/stream.h>

#include "layout/recording_writer.h"
#include "pdf/pdf_fixture.h"
#include "platform/emf.h"

namespace folium {
namespace {

using test::TBox;
using test::TCall;
using test::TestFont;
using test::TRecordingWriter;

// The id comes back as the colour of the box's FillRect call, which is how a test tells boxes
// apart: Box(7, 10, 30) drawn at (40, 0) is recorded as FillRect(40,0,10,30,7).
std::unique_ptr<TBox> Box(int32_t id, int32_t width, int32_t height) {
  return std::make_unique<TBox>(id, width, height);
}

TEST(RenderCell, PaddingFallsBackSideBySide) {
  TRenderTable table(std::vector<int32_t>{100});
  table.Padding = TRect{2, 3, 4, 5};
  TRenderCell* cell = table.GetCells(0, 0);
  EXPECT_EQ(cell->GetPadding(), (TRect{2, 3, 4, 5}));
  EXPECT_EQ(cell->GetHeight(), 8);  // empty: the vertical padding
  // Only the left side is set. The other three still come from the table, and 0 counts as a set
  // value, not as a request to fall back. The inner width is then 100 - 0 - 4 = 96.
  cell->Padding.Left = 0;
  EXPECT_EQ(cell->GetPadding(), (TRect{0, 3, 4, 5}));
  EXPECT_EQ(cell->InternalWidth(), 96);
  cell->AddItem(0, 0, Box(1, 10, 20));
  cell->AddItem(5, 30, Box(2, 10, 5));
  // The content's height is its lowest bottom edge, not the sum of its atoms: the second box ends
  // at 30 + 5 = 35, below the first at 20. The vertical padding 3 + 5 comes on top.
  EXPECT_EQ(cell->GetHeight(), 35 + 8);
}

TEST(RenderCell, WithoutRowItHasNoPadding) {
  // A cell reaches the table's fallback padding through its row, so without a row GetPadding
  // throws instead of returning zeros.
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
    // This box makes the row 50 high, so the cell beside it has 50 minus its own content height to
    // share out. At height 21 centring gives (50 - 21) / 2 = 14, rounded down, and bottom gives
    // 29. At height 50 nothing is left and every alignment starts at 0.
    table.GetCells(0, 0)->AddItem(0, 0, Box(1, 10, 50));
    TRenderCell* cell = table.GetCells(1, 0);
    cell->VerticalAlign = c.Align;
    cell->AddItem(0, 0, Box(2, 10, c.CellHeight));
    TRecordingWriter writer;
    table.Draw(writer, 0, 0);
    const std::vector<TCall> boxes = writer.Only("FillRect");
    ASSERT_EQ(boxes.size(), 2u);
    // Cells draw from left to right, so the second FillRect belongs to the aligned cell; Args[1]
    // is its y.
    EXPECT_EQ(boxes[1].Args[1], c.Top) << int(c.Align) << " " << c.CellHeight;
  }
}

TEST(RenderCell, BackgroundOnlyWhenItDiffers) {
  TRenderTable table(std::vector<int32_t>{40, 40});
  TRenderRow* row = table.AddRow();
  row->BgColor = 0x00FF00;
  row->GetCell(0)->BgColor = 0x00FF00;
  row->GetCell(1)->BgColor = 0x0000FF;
  // The only content in the row, so it alone sets the row's height to 30, and both backgrounds
  // below are that high.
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
  // The rectangle is larger than the cell on purpose: the recorded picture is still placed at the
  // cell's width of 40.
  cell->Canvas()->Rectangle(0, 0, 80, 80);
  TRecordingWriter writer;
  table.Draw(writer, 5, 6);
  std::vector<std::string> calls;
  for (const TCall& call : writer.Calls) calls.push_back(call.ToString());
  // The free drawing is placed with its own height (the clip to its own
  // rectangle is the writer's business), outside the content's clip.
  EXPECT_EQ(calls, (std::vector<std::string>{"FillRect(5,6,40,30,1193046)", "DrawImage(5,6,40,10000,40,0)",
                                             "SetClip(5,6,40,30)", "FillRect(5,6,10,30,7)", "RemoveClip()"}));
}

TEST(RenderCell, CanvasRecordsUntilTheFirstDrawing) {
  // The first column moves the tested cell 30 to the right: drawn at (10, 20), its corner is at
  // (40, 20). The padding of 4 puts the content at (44, 24) and makes the cell 20 + 8 = 28 high.
  TRenderTable table(std::vector<int32_t>{30, 120});
  table.Padding = TRect{4, 4, 4, 4};
  TRenderCell* cell = table.GetCells(1, 0);
  cell->BgColor = 0x00FF00;
  cell->AddItem(0, 0, Box(7, 10, 20));
  TMetafileCanvas* canvas = cell->Canvas();
  ASSERT_NE(canvas, nullptr);
  // Asking again while recording returns the same canvas, so a caller can add to the drawing in
  // several steps.
  EXPECT_EQ(cell->Canvas(), canvas);
  ASSERT_NE(cell->FMetaFile, nullptr);
  EXPECT_TRUE(cell->FMetaFile->Empty());  // still recording
  canvas->SetBrush({BS_SOLID, clRed, 0});
  canvas->Rectangle(10, 10, 50, 30);

  // Link pass and final pass both place the drawing at the cell's outer
  // corner, after the background and before the content.
  const std::vector<std::string> expected = {"FillRect(40,20,120,28,65280)", "DrawImage(40,20,120,10000,120,0)",
                                             "FillRect(44,24,10,20,7)"};
  // The first draw closes the canvas and keeps the metafile; the second replays that metafile.
  // Both passes must therefore give identical calls, and Canvas() must return null after each, as
  // the recording cannot be resumed.
  for (int pass = 0; pass < 2; ++pass) {
    TRecordingWriter writer;
    table.Draw(writer, 10, 20);
    std::vector<std::string> calls;
    for (const TCall& call : writer.Calls) calls.push_back(call.ToString());
    EXPECT_EQ(calls, expected) << "pass " << pass;
    EXPECT_EQ(cell->Canvas(), nullptr) << "pass " << pass;
    EXPECT_EQ(cell->FMetaCanvas, nullptr);
  }
  // The recording ended with the first drawing: a picture as wide as the cell,
  // 10000 units high, holding the rectangle.
  ASSERT_FALSE(cell->FMetaFile->Empty());
  EXPECT_EQ(cell->FMetaFile->GetWidth(), 120);
  EXPECT_EQ(cell->FMetaFile->GetHeight(), 10000);
  int rectangles = 0;
  // Reads the finished metafile record by record, to show that the rectangle was recorded once and
  // that the second pass added nothing.
  TEmfReader reader(cell->FMetaFile->Data());
  TEmfRecord record;
  while (reader.Next(record)) rectangles += record.Type == EMR_RECTANGLE;
  EXPECT_EQ(rectangles, 1);

  // Without a canvas, or with one on an empty cell, the drawing is the only call.
  TRenderTable plain(std::vector<int32_t>{50});
  TRecordingWriter none;
  plain.Draw(none, 0, 0);
  EXPECT_TRUE(none.Calls.empty());
  // Asking for the canvas is enough to get a picture drawn, even with nothing recorded on it and
  // no content in the cell.
  plain.GetCells(0, 0)->Canvas();
  TRecordingWriter empty;
  plain.Draw(empty, 0, 0);
  ASSERT_EQ(empty.Calls.size(), 1u);
  EXPECT_EQ(empty.Calls[0].ToString(), "DrawImage(0,0,50,10000,50,0)");
}

// Edges of the area of one colour in a rendered page, in pixels (half-open).
struct TExtent {
  // -1 marks an edge not found yet, so a colour missing from the page leaves all four at -1.
  int Left = -1, Top = -1, Right = -1, Bottom = -1;
};

// Rows are scanned from the top, so the first match fixes Top and the latest one sets Bottom. Left
// and Right need a comparison, since a later row may reach further out. Right and Bottom are one
// past the last matching pixel, so Right - Left is the width.
TExtent ColourExtent(const test::TRaster& r, unsigned rgb) {
  TExtent e;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) {
      if (!test::Near(r.Pixel(x, y), rgb, 60)) continue;
      if (e.Left < 0 || x < e.Left) e.Left = x;
      if (e.Top < 0) e.Top = y;
      e.Right = std::max(e.Right, x + 1);
      e.Bottom = y + 1;
    }
  return e;
}

TEST(RenderCell, FreeDrawingUnitsArePointsFromTheCellCorner) {
  const std::string path = test::ScratchFile("canvas.pdf");
  {
    // The block ends before the file is checked and rendered, so the writer, the document and the
    // stream are destroyed by then, in reverse order of declaration.
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext pdf(&file, 200, 120, 0, 0, "", "", test::Reproducible());
    pdf.AddPage();
    TPdfWriter writer(&pdf);
    TRenderTable table(std::vector<int32_t>{20, 150});
    TRenderCell* cell = table.GetCells(1, 0);
    // The box's colour has blue in its high byte, while the rendered pixels have red there:
    // 0xFF0000 here is probed as 0x0000FF below.
    cell->AddItem(0, 0, Box(0xFF0000, 5, 5));  // a blue marker at the content's corner
    TMetafileCanvas* canvas = cell->Canvas();
    // Without a pen the rectangle has no outline, so its measured edges are those of the fill
    // alone.
    canvas->SelectStockObject(NULL_PEN);
    canvas->SetBrush({BS_SOLID, clRed, 0});
    canvas->Rectangle(10, 10, 50, 30);
    canvas->SetPen({PS_SOLID, 2, clLime});
    canvas->MoveTo(100, 10);
    canvas->LineTo(100, 60);
    table.Draw(writer, 10, 15);  // the cell's corner is at (30, 15)
    pdf.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const test::TRaster page = test::RenderPage(path, 1);
  const struct {
    // Page positions at one pixel a point, the cell's corner included: the rectangle from (10, 10)
    // to (50, 30) covers about 40 to 80 across and 25 to 45 down, and the line stands at x = 130
    // from y = 25 to 75.
    int x, y;
    unsigned rgb;
    const char* what;
  } probes[] = {
      {70, 35, 0xFF0000, "inside the rectangle"},   {42, 27, 0xFF0000, "its top-left inside"},
      {77, 43, 0xFF0000, "its bottom-right inside"}, {37, 35, 0xFFFFFF, "left of it"},
      {82, 35, 0xFFFFFF, "right of it"},             {60, 22, 0xFFFFFF, "above it"},
      {60, 48, 0xFFFFFF, "below it"},                {130, 50, 0x00FF00, "the line"},
      {130, 80, 0xFFFFFF, "below the line's end"},   {32, 17, 0x0000FF, "the content over the drawing"},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(test::Near(page.Pixel(p.x, p.y), p.rgb, 40)) << p.what << ": " << std::hex << page.Pixel(p.x, p.y);

  // At 4 pixels a point: one unit is one point. Integer coordinates address
  // the centres of units (half a point in), and a rectangle without outline
  // fills one unit less to the right and bottom, so (10, 10) - (50, 30)
  // covers 10.5 to 49.5 and 10.5 to 29.5 from the corner.
  const test::TRaster fine = test::RenderPage(path, 1, 288);
  // Dividing by 4 turns pixels back into points. The tolerance of 0.3 is just over one pixel,
  // tight enough to notice the half-point offset.
  const TExtent e = ColourExtent(fine, 0xFF0000);
  EXPECT_NEAR(e.Left / 4.0, 30 + 10.5, 0.3);
  EXPECT_NEAR(e.Top / 4.0, 15 + 10.5, 0.3);
  EXPECT_NEAR(e.Right / 4.0, 30 + 49.5, 0.3);
  EXPECT_NEAR(e.Bottom / 4.0, 15 + 29.5, 0.3);
  // Far from the corner the scale still holds: the line 2 wide at x = 100 is
  // centred on 100.5 (a scale of 149/150, say, would put it 0.7 points left).
  const TExtent line = ColourExtent(fine, 0x00FF00);
  // The sum of both edges over 8 is their mean in points: half for the mean, a quarter for the
  // scale. The width of 2 points is 8 pixels.
  EXPECT_NEAR((line.Left + line.Right) / 8.0, 30 + 100.5, 0.2);
  EXPECT_NEAR(line.Right - line.Left, 8, 1);
}

TEST(RenderCell, ACellDestroyedWhileRecordingEndsItsRecordingFirst) {
  // The canvas writes its picture into the metafile as it closes: the
  // metafile must outlive it (the sanitizer build catches the reverse order).
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{50});
  TRenderCell* cell = table->GetCells(0, 0);
  cell->AddItem(0, 0, Box(1, 10, 10));
  cell->Canvas()->Ellipse(0, 0, 20, 20);
  // The table goes without ever being drawn, so the canvas is still open and has to be closed by
  // the cell's destruction.
  table.reset();
  SUCCEED();
}

TEST(RenderCell, AddTextKeepsTheFirstAlignment) {
  const TFont font = TestFont();
  TRenderTable table(std::vector<int32_t>{200});
  TRenderCell* cell = table.GetCells(0, 0);
  cell->AddText(u"one", font, rtaCenter);
  // The cell already ends with a sequence, so this text joins it and the alignment passed here is
  // ignored.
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
  // The last atom is a box, not a sequence, so a new sequence is added at (0, 0), and the link
  // target goes to the word inside it.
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
  // AddTextItem takes no alignment, so a sequence it has to create is justified. It returns the
  // item itself, not the sequence around it.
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
  // -1 leaves a side to the fallback, so this mix shows which values are moved as they stand and
  // which are resolved again in the new place.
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
  // Padding and indent move to the first paragraph. If the cell kept them too, they would apply
  // twice.
  EXPECT_EQ(cell->Padding, (TRect{-1, -1, -1, -1}));
  EXPECT_EQ(cell->Indent, 0);
  ASSERT_EQ(paragraphs->GetRowCount(), 2);
  TRenderCell* first = paragraphs->GetCells(0, 0);
  EXPECT_EQ(first->Atoms()[0], firstSequence);
  EXPECT_EQ(firstSequence->GetParent(), first);
  EXPECT_EQ(first->Padding, (TRect{10, -1, 20, 3}));
  // The unset top side now falls back to the paragraph table, whose padding is 0, and no longer to
  // the outer table's 1.
  EXPECT_EQ(first->GetPadding(), (TRect{10, 0, 20, 3}));
  EXPECT_EQ(first->Indent, 7);
  EXPECT_EQ(second, paragraphs->GetCells(0, 1));
  EXPECT_TRUE(second->Atoms().Empty());
  EXPECT_EQ(second->GetPadding(), (TRect{0, 0, 0, 0}));
  // Text added to the outer cell is passed on to its newest paragraph.
  cell->AddText(u"later", font);
  EXPECT_EQ(second->Atoms().Count(), 1);
  TRenderCell* third = cell->AddParagraph();
  EXPECT_EQ(paragraphs->GetRowCount(), 3);
  EXPECT_EQ(third, paragraphs->GetCells(0, 2));
  // An empty cell gets the paragraph table and its first, empty paragraph.
  TRenderCell* fresh = table.GetCells(0, 1);
  TRenderCell* only = fresh->AddParagraph();
  // With no content to move, no paragraph is put in front: the table has one row and its cell is
  // the one returned.
  EXPECT_EQ(static_cast<TRenderTable*>(fresh->Atoms()[0])->GetRowCount(), 1);
  EXPECT_EQ(only->Atoms().Count(), 0);
}

// One attempt to divide a cell at height Y; Divided tells whether a second part is expected.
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
    // Two boxes 90 wide cannot share a line of 100, so the sequence has two lines of 28. With the
    // padding of 2 + 2 the cell is 60 high, which is why Y = 60 needs no division. Y = 40 leaves
    // 36 for content, room for one line, and Y = 4 leaves none.
    s->AddItem(Box(1, 90, 28));
    s->AddItem(Box(2, 90, 28));
    for (int k = 1; k < c.Atoms; ++k) cell->AddItem(0, 56, Box(3, 10, 10));
    cell->Canvas()->Rectangle(0, 0, 10, 10);
    int32_t testHeight = 0;
    // The test mode only measures: the regular split after it still finds the whole content. The
    // height it reports is that of the part that would stay, one line and the padding, 28 + 4 =
    // 32.
    cell->Split(c.Y, splitTest, testHeight);
    int32_t ignored = 0;
    // The caller owns the part that is returned. Null means the cell was not divided.
    std::unique_ptr<TRenderAtom> rest(cell->Split(c.Y, splitRegular, ignored));
    EXPECT_EQ(rest != nullptr, c.Divided) << c.Name;
    if (!rest) continue;
    EXPECT_EQ(testHeight, 28 + 4) << c.Name;
    auto* continuation = dynamic_cast<TRenderCell*>(rest.get());
    ASSERT_NE(continuation, nullptr);
    // Both parts change to top alignment, though the cell was set to bottom: content cut in two
    // has to run on from the top of each part.
    EXPECT_EQ(cell->VerticalAlign, rvaTop);
    EXPECT_EQ(continuation->VerticalAlign, rvaTop);
    EXPECT_EQ(continuation->BgColor, 0x010203);
    EXPECT_EQ(continuation->LinkTarget, "");
    EXPECT_EQ(continuation->Padding, (TRect{-1, -1, -1, -1}));
    EXPECT_EQ(continuation->FMetaFile, nullptr);  // the free drawing stays with the first part
    EXPECT_NE(cell->FMetaFile, nullptr);
    ASSERT_EQ(continuation->Atoms().Count(), 1);
    // The rest of the sequence keeps its x offset of 3 and gets the new cell as its parent.
    EXPECT_EQ(continuation->Atoms()[0]->GetX(), 3);
    EXPECT_EQ(continuation->Atoms()[0]->GetParent(), continuation);
  }
}

TEST(RenderImage, SizesAndDrawing) {
  TBitmap bitmap(40, 30);
  TRenderImage natural(bitmap, false);
  EXPECT_EQ(natural.GetWidth(), 40);
  EXPECT_EQ(natural.GetHeight(), 30);
  // The serial number identifies a bitmap, so a different one shows that the image does not share
  // the caller's.
  EXPECT_NE(natural.GetImage().GetSerial(), bitmap.GetSerial());  // a private copy
  TRenderImage proportional(100, bitmap, true);
  // Only the width is given, so the height follows the bitmap's proportions: 100 * 30 / 40 = 75.
  EXPECT_EQ(proportional.GetHeight(), 75);
  TRenderImage exact(7, 9, bitmap, false);
  EXPECT_EQ(exact.GetWidth(), 7);
  EXPECT_EQ(exact.GetHeight(), 9);
  TRecordingWriter writer;
  proportional.LinkTarget = "img";
  proportional.Draw(writer, 2, 3);
  ASSERT_EQ(writer.Calls.size(), 2u);
  // SetLink takes the right and bottom edges, 2 + 100 and 3 + 75, while DrawImage takes width and
  // height.
  EXPECT_EQ(writer.Calls[0].ToString(), "SetLink(2,3,102,78,img)");
  EXPECT_EQ(writer.Calls[1].ToString(), "DrawImage(2,3,100,75,40,1)");
  int32_t splitHeight = 5;
  // An image is never divided, not even by a forced split. It returns null and sets the height to
  // 0, overwriting the 5 put there beforehand.
  EXPECT_EQ(exact.Split(3, splitForced, splitHeight), nullptr);
  EXPECT_EQ(splitHeight, 0);
}

}  // namespace
}  // namespace folium

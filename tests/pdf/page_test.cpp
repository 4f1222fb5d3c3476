/*
 * Checks the operators a page appends to its content stream and the image objects its pictures
 * leave in the context. Most tests draw through PageTest's page and read back just the new part
 * with Written, which moves a mark along the stream. The page remembers its colours and the path
 * it is building, so the output of a call depends on the calls before it. Tests that need a clean
 * state therefore take a new page.
 */
#include <folium/pdf/page.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <folium/platform/bitmap.h>
#include <folium/platform/color.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>

#include "pdf/image.h"
#include "pdf/pdf_fixture.h"

namespace folium {
namespace {

using test::PdfTest;

// The mark starts behind the operators that every new page begins with, so a test sees only what
// its own calls wrote.
class PageTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    page = context->AddPage();
    start = page->GetData().size();
  }
  // What the page stream received since the last call.
  std::string Written() {
    const std::string out = page->GetData().substr(start);
    start = page->GetData().size();
    return out;
  }
  TPdfPage* page = nullptr;
  size_t start = 0;
};

TEST_F(PdfTest, NewPageFlipsTheYAxisAndBecomesCurrent) {
  TPdfPage* page = context->AddPage();
  // The matrix maps y to 842 - y, so y = 0 is the top edge of the page and y grows downwards.
  EXPECT_EQ(page->GetData(), "1 0 0 -1 0 842 cm 2 J");
  EXPECT_EQ(page->GetPageHeight(), 842);
  EXPECT_EQ(page->GetPageWidth(), 595);
  EXPECT_TRUE(page->GetWords().empty());
  EXPECT_EQ(context->GetPage(), page);
  TPdfPage* second = context->AddPage();
  EXPECT_EQ(context->GetPage(), second);
  EXPECT_EQ(context->GetPages()->Count(), 2);
  EXPECT_EQ(context->GetPages()->GetItems(1), context->GetCurPage());
}

TEST_F(PageTest, OperatorGroups) {
  page->WriteStrokeWidth(2);
  page->WriteStrokeWidth(2);  // widths are not cached
  EXPECT_EQ(Written(), " 2 w 2 w");
  // The last two arguments are offsets, not an end point: 20 + 30 gives the 50.
  page->WriteLine(10, 20, 0, 30);
  EXPECT_EQ(Written(), " 10 20 m 10 50 l S");
  // The end point is the sum, also beyond the 32-bit range.
  page->WriteLine(2147483000, -2147483000, 1000, -1000);
  // 2147483000 + 1000 exceeds 2147483647, so the sum has to be formed in a wider type than the
  // 32-bit arguments.
  EXPECT_EQ(Written(), " 2147483000 -2147483000 m 2147484000 -2147484000 l S");
  page->WriteRect(5, 6, -7, 8);
  EXPECT_EQ(Written(), " 5 6 -7 8 re S");
  page->WriteFillRect(1, 2, 3, 4);
  EXPECT_EQ(Written(), " 1 2 3 4 re f");
  page->SetClip(0, 0, 100, 50);
  EXPECT_EQ(Written(), " q 0 0 100 50 re W n");
  // An ellipse inscribed in the box, as four Bézier curves. Control points lie 0.5523 of a radius
  // from the axis points: 50 * 0.5523 = 27.614 gives 22.386 and 77.614, and 25 * 0.5523 = 13.807
  // gives 11.193 and 38.807. No painting operator follows, so that is left to the caller.
  page->WriteArc(0, 0, 100, 50);
  EXPECT_EQ(Written(),
            " 0 25.000 m"
            " 0 11.193 22.386 0 50.000 0 c"
            " 77.614 0 100 11.193 100 25.000 c"
            " 100 38.807 77.614 50 50.000 50 c"
            " 22.386 50 0 38.807 0 25.000 c");
  page->RemoveClip();
  EXPECT_EQ(Written(), " Q");
}

// Shapes join one path while the kind of painting, the colour and the width stay the same; a
// change of any of these, or a clip, ends it. Order counts, so a grey fill after a blue one starts
// anew instead of joining the earlier grey path.
TEST_F(PageTest, NeighbouringShapesPaintedAlikeShareOnePath) {
  using TDraw = void (*)(TPdfPage&);
  const TDraw line = [](TPdfPage& p) { p.StrokeLine(clBlack, 0, 10, 20, 30, 0); };
  const TDraw down = [](TPdfPage& p) { p.StrokeLine(clBlack, 0, 10, 20, 0, 5); };
  const TDraw box = [](TPdfPage& p) { p.StrokeRect(clBlack, 0, 1, 2, 3, 4); };
  const TDraw wide = [](TPdfPage& p) { p.StrokeLine(clBlack, 2, 10, 20, 30, 0); };
  const TDraw red = [](TPdfPage& p) { p.StrokeLine(clRed, 0, 10, 20, 30, 0); };
  const TDraw grey = [](TPdfPage& p) { p.FillRect(clGray, 0, 0, 5, 5); };
  const TDraw greyToo = [](TPdfPage& p) { p.FillRect(clGray, 0, 5, 5, 5); };
  // Touches the right side of grey at the same top and height, so drawn straight after it the two
  // become one rectangle of width 5 + 7 = 12. After greyToo, which lies lower, it stays a
  // rectangle of its own.
  const TDraw greyRight = [](TPdfPage& p) { p.FillRect(clGray, 5, 0, 7, 5); };
  const TDraw blue = [](TPdfPage& p) { p.FillRect(clBlue, 0, 10, 5, 5); };
  // An empty clip group still ends the path and makes the colours unknown, which is why the line
  // after it writes 0 0 0 RG although black was in force.
  const TDraw clip = [](TPdfPage& p) {
    p.SetClip(0, 0, 9, 9);
    p.RemoveClip();
  };
  const struct {
    std::vector<TDraw> Draws;
    const char* Expected;
  } cases[] = {
      {{line, down, box}, " 0 w 10 20 m 40 20 l 10 20 m 10 25 l 1 2 3 4 re S"},
      {{line, wide, line}, " 0 w 10 20 m 40 20 l S 2 w 10 20 m 40 20 l S 0 w 10 20 m 40 20 l S"},
      {{line, red}, " 0 w 10 20 m 40 20 l S 1 0 0 RG 0 w 10 20 m 40 20 l S"},
      {{grey, greyToo, blue, grey}, " 0.502 0.502 0.502 rg 0 0 5 5 re 0 5 5 5 re f 0 0 1 rg 0 10 5 5 re f"
                                    " 0.502 0.502 0.502 rg 0 0 5 5 re f"},
      {{grey, greyRight, greyToo, greyRight}, " 0.502 0.502 0.502 rg 0 0 12 5 re 0 5 5 5 re 5 0 7 5 re f"},
      {{grey, line, greyToo}, " 0.502 0.502 0.502 rg 0 0 5 5 re f 0 w 10 20 m 40 20 l S 0 5 5 5 re f"},
      {{line, clip, line}, " 0 w 10 20 m 40 20 l S q 0 0 9 9 re W n Q 0 0 0 RG 0 w 10 20 m 40 20 l S"},
  };
  for (const auto& c : cases) {
    // A new page for each case, so that no cached colour or open path carries over from the case
    // before.
    TPdfPage* fresh = context->AddPage();
    const size_t begin = fresh->GetData().size();
    for (const TDraw draw : c.Draws) draw(*fresh);
    EXPECT_EQ(fresh->GetData().substr(begin), c.Expected);
  }
}

TEST_F(PageTest, ColourCaches) {
  page->WriteFillColor(clBlack);  // black is in force on a new page
  EXPECT_EQ(Written(), "");
  page->WriteFillColor(clRed);
  EXPECT_EQ(Written(), " 1 0 0 rg");
  page->WriteFillColor(clRed);
  EXPECT_EQ(Written(), "");
  page->WriteStrokeColor(RGB(0, 128, 255));
  EXPECT_EQ(Written(), " 0 0.502 1 RG");
  page->WriteStrokeColor(RGB(0, 128, 255));
  EXPECT_EQ(Written(), "");
  // After a restored state the colours in force are unknown: write them again.
  page->SetClip(0, 0, 1, 1);
  page->RemoveClip();
  // Called only to move the mark past the clip operators.
  Written();
  page->WriteFillColor(clRed);
  page->WriteStrokeColor(RGB(0, 128, 255));
  EXPECT_EQ(Written(), " 1 0 0 rg 0 0.502 1 RG");
  // A system colour is resolved before the comparison.
  page->WriteFillColor(clWindow);
  EXPECT_EQ(Written(), " 1 1 1 rg");
  // clWindow was resolved to white just before, so plain white is already in force and nothing is
  // written.
  page->WriteFillColor(clWhite);
  EXPECT_EQ(Written(), "");
}

TEST_F(PageTest, PicturesAreStoredOncePerIdentity) {
  TBitmap logo(2, 1);
  logo.SetPixel(0, 0, clRed);
  logo.SetPixel(1, 0, clBlue);
  page->WriteImage(10, 20, 30, 40, &logo, false);
  // An image fills the unit square with its top at y = 1. The negative height and the offset 20 +
  // 40 = 60 put that top at y = 20, which keeps the picture upright on the flipped page.
  EXPECT_EQ(Written(), " q 30 0 0 -40 10 60 cm /X1 Do Q");
  context->AddPage();
  TPdfPage* third = context->AddPage();
  third->WriteImage(0, 0, 5, 5, &logo, false);
  EXPECT_NE(third->GetData().find(" q 5 0 0 -5 0 5 cm /X1 Do Q"), std::string::npos);
  EXPECT_EQ(context->GetXObjects()->Count(), 1);

  // A copy of the picture is another picture of the same content, which
  // the image already written serves; a picture that takes the place of a
  // released one is another picture, here of other content.
  auto copy = logo.Clone();
  page->WriteImage(0, 0, 1, 1, copy.get(), false);
  EXPECT_EQ(Written(), " q 1 0 0 -1 0 1 cm /X1 Do Q");
  EXPECT_EQ(context->GetXObjects()->Count(), 1);
  // Releasing the copy first lets the next bitmap take the same address. A lookup that went by
  // address alone could then return X1 for a picture of other content.
  copy.reset();
  auto later = std::make_unique<TBitmap>(2, 1);
  page->WriteImage(0, 0, 1, 1, later.get(), false);
  EXPECT_EQ(Written(), " q 1 0 0 -1 0 1 cm /X2 Do Q");
  const auto* second_image = dynamic_cast<TPdfImage*>(context->GetXObjects()->GetItems(1));
  ASSERT_NE(second_image, nullptr);
  EXPECT_EQ(Full(second_image->GetItems("Name")), "/X2");
}

TEST_F(PageTest, RasterDataIsRgbRowsFromTheTop) {
  TBitmap b(2, 2);
  b.SetPixel(0, 0, clRed);
  b.SetPixel(1, 0, clBlue);
  b.SetPixel(0, 1, RGB(1, 2, 3));
  TPdfBitmap* image = TPdfBitmap::Create(*context, b);
  // Three bytes a pixel, without padding between the rows. The pixel never set, at (1, 1), comes
  // out white. The explicit length 12 is needed because the literal contains zero bytes.
  EXPECT_EQ(image->GetData(), std::string("\xFF\0\0\0\0\xFF\x01\x02\x03\xFF\xFF\xFF", 12));
  // Numbered before printing, like the other streams. With 12 bytes there is nothing to gain from
  // compression, so no Filter entry appears.
  image->GetRef();
  const std::string printed = Full(image);
  EXPECT_EQ(printed.substr(0, printed.find(">> stream")),
            "<</Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Name /X1 /Length 12");
}

// The smallest enhanced metafile: a header record and an end-of-file record.
std::string TinyEmf() {
  // Built as little-endian 32-bit words. The sizes have to agree: 22 words make the 88-byte header
  // and 5 words the 20-byte end record, together the 108 given as file size. The last word repeats
  // the end record's own size.
  std::string emf;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) emf += static_cast<char>(v >> (8 * i));
  };
  u32(1); u32(88);                     // EMR_HEADER and its size
  u32(0); u32(0); u32(9); u32(9);      // bounds, device pixels
  u32(0); u32(0); u32(254); u32(254);  // frame, 0.01 mm
  u32(0x464D4520); u32(0x10000);       // " EMF", version
  u32(108); u32(2); u32(1);            // file size, records, handles (and reserved)
  u32(0); u32(0); u32(0);              // description, palette entries
  u32(1024); u32(768); u32(320); u32(240);  // device size in pixels and millimetres
  u32(14); u32(20); u32(0); u32(16); u32(20);  // EMR_EOF
  return emf;
}

// The last argument decides: with false the metafile is translated into page operators and leaves
// no image object, with true the same metafile is drawn into a bitmap and stored as one.
TEST_F(PageTest, MetafilesAreNotImagesUnlessRasterised) {
  TMetafile emf;
  emf.LoadFromBytes(TinyEmf());
  page->WriteImage(0, 0, 10, 10, &emf, false);
  EXPECT_EQ(context->GetXObjects()->Count(), 0);
  page->WriteImage(0, 0, 10, 10, &emf, true);
  EXPECT_EQ(context->GetXObjects()->Count(), 1);
  EXPECT_NE(dynamic_cast<TPdfBitmap*>(context->GetXObjects()->GetItems(0)), nullptr);
}

}  // namespace
}  // namespace folium

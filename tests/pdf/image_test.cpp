// Image objects: JPEG data embedded unchanged with the right colour space, and
// what poppler makes of each kind.

#include "pdf/image.h"

#include <gtest/gtest.h>

#include <string>

#include <folium/pdf/page.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/picture.h>

#include "pdf/pdf_fixture.h"

#include "support/test_support.h"

namespace folium {
namespace {

using test::PdfTest;

// Returns the raw file bytes, so a test can both decode a picture and compare the very same bytes
// with what lands in the PDF.
std::string Picture(const std::string& name) {
  return test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/" + name);
}

// All three pictures go into one context, so the names /X1, /X2 and /X3 follow the order of the
// table; moving a row means changing its expected name. The CMYK row also expects /Decode [1 0 1 0
// 1 0 1 0], which makes the reader invert each of the four channels, because the sample data
// itself is left as it is in the file.
TEST_F(PdfTest, JpegGoesOutUnchangedWithItsColourSpace) {
  const struct {
    const char* file;
    const char* dictionary;  // the entries after /BitsPerComponent 8
  } cases[] = {
      {"rgb.jpg", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Name /X1 /Filter /DCTDecode /Length "},
      {"grey.jpg", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Name /X2 /Filter /DCTDecode /Length "},
      {"cmyk.jpg",
       "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Name /X3 /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode /Length "},
  };
  for (const auto& c : cases) {
    const std::string bytes = Picture(c.file);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(bytes);
    TPdfJpeg* image = TPdfJpeg::Create(*context, jpeg);
    image->GetRef();
    const std::string printed = Full(image);
    // The whole object is compared, stream included: /Length has to equal the size of the source
    // file and the stream its bytes, so a decode and re-encode on the way would fail here even if
    // the picture looked the same.
    EXPECT_EQ(printed, "<</Type /XObject /Subtype /Image /Width 16 /Height 8 " + std::string(c.dictionary) +
                           std::to_string(bytes.size()) + ">> stream\n" + bytes + "endstream")
        << c.file;
    // FF D8 is the marker that starts every JPEG stream.
    EXPECT_EQ(image->GetData().substr(0, 2), "\xFF\xD8");
  }
}

// The last argument of WriteImage asks for a raster, and that overrides the direct embedding a
// JPEG otherwise gets.
TEST_F(PdfTest, JpegDrawnAsRasterBecomesABitmap) {
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(Picture("rgb.jpg"));
  TPdfPage* page = context->AddPage();
  page->WriteImage(0, 0, 16, 8, &jpeg, true);
  // The page holds a single picture, so its image object is the first in the context's list.
  auto* image = context->GetXObjects()->GetItems(0);
  EXPECT_NE(dynamic_cast<TPdfBitmap*>(image), nullptr);
  EXPECT_EQ(dynamic_cast<TPdfJpeg*>(image), nullptr);
}

// Each JPEG is 16 x 8 with a left and a right half and is drawn at 160 x 80, so the probes 40 and
// 120 points from its left edge fall in the middle of the halves, far from the blurred seam
// between them.
TEST(PdfImages, PopplerShowsEveryKindInItsColours) {
  const std::string path = test::ScratchFile("images.pdf");
  TPicture rgb, grey, cmyk, progressive, rgba, palette;
  rgb.LoadFromBytes(Picture("rgb.jpg"));
  grey.LoadFromBytes(Picture("grey.jpg"));
  cmyk.LoadFromBytes(Picture("cmyk.jpg"));
  progressive.LoadFromBytes(Picture("progressive.jpg"));
  rgba.LoadFromBytes(Picture("rgba.png"));
  palette.LoadFromBytes(Picture("palette.png"));
  {
    // The block ends the life of the context and then of the file before qpdf and poppler open the
    // path.
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext context(&file, 400, 400, 0, 0, "", "", test::Reproducible());
    TPdfPage* page = context.AddPage();
    page->WriteImage(0, 0, 160, 80, rgb.GetGraphic(), false);
    page->WriteImage(200, 0, 160, 80, grey.GetGraphic(), false);
    page->WriteImage(0, 100, 160, 80, cmyk.GetGraphic(), false);
    page->WriteImage(200, 100, 160, 80, progressive.GetGraphic(), false);
    page->WriteImage(0, 200, 160, 80, rgba.GetGraphic(), false);
    // Drawn 150 wide from x = 200, the palette picture has three columns of 50, with centres at
    // 225, 275 and 325, where the probes sit.
    page->WriteImage(200, 200, 150, 50, palette.GetGraphic(), false);
    context.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const test::TRaster r = test::RenderPage(path, 1);
  // Pixels of the rendered page, one per point, counted from the top left. Transparency shows as a
  // blend with the white page: red at half opacity keeps 0xFF in red and leaves about 0x7F in
  // green and blue.
  const struct {
    int x, y;
    unsigned rgb;
    const char* what;
  } probes[] = {
      {40, 40, 0xFF0000, "RGB JPEG, left"},       {120, 40, 0x0000FF, "RGB JPEG, right"},
      {240, 40, 0x282828, "grey JPEG, left"},     {320, 40, 0xC8C8C8, "grey JPEG, right"},
      {40, 140, 0xFF0000, "CMYK JPEG, left"},     {120, 140, 0x2E3191, "CMYK JPEG, right (process blue)"},
      {240, 140, 0xFF0000, "progressive, left"},  {320, 140, 0x0000FF, "progressive, right"},
      {40, 240, 0xFF7F7F, "half-transparent red over white"},
      {120, 240, 0xFFFFFF, "transparent blue over white"},
      {225, 225, 0xFF0000, "palette red"},        {275, 225, 0x0000FF, "palette blue"},
      {325, 225, 0xFFFFFF, "palette entry made transparent"},
  };
  // Poppler converts CMYK as printers do: 100% cyan and magenta make a process
  // blue, not pure RGB blue. Inverted samples would show yellow and cyan instead.
  for (const auto& p : probes)
    EXPECT_TRUE(test::Near(r.Pixel(p.x, p.y), p.rgb, 40)) << p.what << ": " << std::hex << r.Pixel(p.x, p.y);
}

}  // namespace
}  // namespace folium

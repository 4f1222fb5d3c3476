// The drawing sample, rendered by poppler: the pixels that show each feature works.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <folium/platform/bitmap.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>

#include "platform/emf_context.h"
#include "platform/raster_compare.h"

#include "support/test_support.h"

namespace folium {
namespace {

// Each test writes the sample into its own folder: CTest runs tests in
// parallel processes, which must not share a file.
class DrawingSample : public ::testing::Test {
 protected:
  void SetUp() override {
    file = test::ScratchFile("drawing.pdf");
    const test::TRun run = test::Run({EXAMPLE_drawing, file});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
  }
  std::string file;
  const std::string* pdf = &file;
};

TEST_F(DrawingSample, IsValidAndStoresTheJpegOnce) {
  test::ExpectQpdfCheck(*pdf);
  const std::string bytes = test::ReadFile(*pdf);
  const std::string jpeg = test::ReadFile(std::string(EXAMPLE_ASSETS) + "/photo.jpg");
  // The JPEG's bytes appear unchanged, once.
  const size_t at = bytes.find(jpeg);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.find(jpeg, at + 1), std::string::npos);
  const std::string qdf = test::QpdfNormalForm(*pdf);
  size_t images = 0;
  for (size_t p = qdf.find("/Subtype /Image"); p != std::string::npos; p = qdf.find("/Subtype /Image", p + 1)) ++images;
  EXPECT_EQ(images, 4u);  // JPEG, bitmap, PNG and the PNG's soft mask
}

TEST_F(DrawingSample, PixelsOfEachFeature) {
  const test::TRaster page = test::RenderPage(*pdf, 1);
  ASSERT_EQ(page.Width, 595);
  const struct {
    int x, y;
    unsigned rgb;
    const char* what;
  } probes[] = {
      {100, 100, 0x008000, "green line, 3 points wide"},
      {100, 140, 0x800080, "purple line, 5 points wide"},
      {350, 400, 0xFF0000, "left bitmap pixel"},
      {450, 400, 0x0000FF, "right bitmap pixel"},
      {350, 230, 0x008000, "inside the clip"},
      {310, 230, 0xFFFFFF, "left of the clip"},
      {350, 270, 0xFFFFFF, "below the clip"},
      {410, 510, 0xFF8C00, "opaque PNG centre"},
      {383, 503, 0xFF0000, "transparent PNG corner, showing the red band beneath"},
      {383, 483, 0xFFFFFF, "transparent PNG corner, over the white page"},
      {320, 510, 0xFF0000, "red band beside the PNG"},
      {480, 90, 0xFFFF00, "filled rectangle"},
      {146, 422, 0x1E1E3C, "dark circle of the JPEG"},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(test::Near(page.Pixel(p.x, p.y), p.rgb, 24)) << p.what << ": " << std::hex << page.Pixel(p.x, p.y);
  const test::TRaster second = test::RenderPage(*pdf, 2);
  EXPECT_TRUE(test::Near(second.Pixel(260, 220), 0x1E1E3C, 24)) << std::hex << second.Pixel(260, 220);
}

TEST_F(DrawingSample, ChartOnACellCanvas) {
  // The cell's corner is at (50, 80); its canvas draws in points from there:
  // bars 56 wide every 80 from x 90, standing on y 260, 2 points per unit.
  const test::TRaster page = test::RenderPage(*pdf, 3);
  const struct {
    int value;
    unsigned rgb;
  } bars[] = {{42, 0x4682B4}, {77, 0xDC7828}, {58, 0x5AAA5A}, {91, 0xC83C46}, {65, 0x8C64BE}};
  for (int i = 0; i < 5; ++i) {
    const int x = 50 + 90 + 80 * i, top = 80 + 260 - 2 * bars[i].value;
    EXPECT_TRUE(test::Near(page.Pixel(x + 28, top + 4), bars[i].rgb, 24)) << "bar " << i << " below its top";
    EXPECT_TRUE(test::Near(page.Pixel(x + 28, 80 + 258), bars[i].rgb, 24)) << "bar " << i << " at its foot";
    EXPECT_TRUE(test::Near(page.Pixel(x + 28, top - 3 - 14), 0xFFFFFF, 24)) << "above bar " << i << "'s label";
    EXPECT_TRUE(test::Near(page.Pixel(x + 66, 80 + 250), 0xFFFFFF, 24)) << "between bars " << i;
  }
  EXPECT_TRUE(test::Near(page.Pixel(50 + 70, 80 + 150), 0x000000, 60)) << "value axis";
  EXPECT_TRUE(test::Near(page.Pixel(50 + 400, 80 + 260), 0x000000, 60)) << "category axis";
  const test::TRun text = test::Run({"pdftotext", "-f", "3", "-l", "3", *pdf, "-"});
  EXPECT_NE(text.Output.find("Sales by region"), std::string::npos) << text.Output;
}

// Pictures from several producers, placed by `drawing --emf` as vector
// graphics and as a raster: poppler's page shows what the Cairo rasteriser
// draws from the same file, but for antialiasing and a pixel of placement.
class EmfPlacement : public ::testing::TestWithParam<bool> {};

// Shapes, pens, fills, a transform and a bitmap through the recording canvas
// (no text: the rasteriser draws none).
std::string RecordedEmf() {
  TMetafile m;
  m.SetWidth(160);
  m.SetHeight(120);
  {
    TMetafileCanvas c(m);
    c.SetPen({PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, clNavy});
    c.SetBrush({BS_SOLID, clYellow, 0});
    c.Rectangle(8, 8, 60, 50);
    c.SelectStockObject(NULL_PEN);
    c.SetBrush({BS_SOLID, clTeal, 0});
    c.Ellipse(70, 8, 150, 50);
    c.SetPen({PS_SOLID, 1, clBlack});
    c.SetBrush({BS_SOLID, clFuchsia, 0});
    c.Pie(8, 60, 58, 110, 58, 85, 33, 60);
    c.SetPolyFillMode(ALTERNATE);
    c.SetBrush({BS_SOLID, clRed, 0});
    c.Polygon({{100, 58}, {112, 110}, {70, 76}, {130, 76}, {88, 110}});  // a star with an unfilled middle
    c.SetPen({PS_GEOMETRIC | PS_ENDCAP_ROUND, 5, clGreen});
    c.PolyBezier({{135, 60}, {160, 60}, {120, 110}, {150, 112}});
    TBitmap checker(2, 2);
    checker.SetPixel(0, 0, clBlue);
    checker.SetPixel(1, 1, clBlue);
    c.StretchDraw(62, 84, 20, 20, checker);
    c.SaveDC();
    c.ModifyWorldTransform({0.8660254f, 0.5f, -0.5f, 0.8660254f, 30, 10}, MWT_LEFTMULTIPLY);
    c.SelectStockObject(NULL_PEN);
    c.SetBrush({BS_SOLID, clLime, 0});
    c.Rectangle(0, 0, 16, 8);
    c.RestoreDC(-1);
  }
  const std::string path = test::ScratchFile("recorded.emf");
  m.SaveToFile(path);
  return path;
}

TEST_P(EmfPlacement, PopplerMatchesTheRasteriser) {
  const bool raster = GetParam();
  const std::string dir = std::string(FOLIUM_TEST_DATA_DIR) + "/emf/";
  for (const std::string& emf :
       {dir + "anisotropic.emf", dir + "emfplus.emf", dir + "stretchdibits24.emf", RecordedEmf()}) {
    SCOPED_TRACE(emf);
    const std::string pdf = test::ScratchFile("placed.pdf");
    std::vector<std::string> argv = {EXAMPLE_drawing, pdf, "--emf", emf};
    if (raster) argv.push_back("--raster");
    const test::TRun run = test::Run(argv);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    test::ExpectQpdfCheck(pdf);

    TMetafile m;
    m.LoadFromFile(emf);
    TBitmap reference(m.GetWidth(), m.GetHeight());
    m.Draw(reference);
    const test::TRaster page = test::RenderPage(pdf, 1);
    ASSERT_EQ(page.Width, m.GetWidth());
    ASSERT_EQ(page.Height, m.GetHeight());

    auto rgb = [](TColor c) { return unsigned((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
    const int w = page.Width, h = page.Height;
    // Around the picture is the white page.
    const test::TPixels atReference = [&](int x, int y) {
      return x < 0 || y < 0 || x >= w || y >= h ? 0xFFFFFFu : rgb(reference.GetPixel(x, y));
    };
    const test::TPixels onPage = [&](int x, int y) {
      return x < 0 || y < 0 || x >= w || y >= h ? 0xFFFFFFu : page.Pixel(x, y);
    };
    int painted = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) painted += atReference(x, y) != 0xFFFFFF;
    EXPECT_GT(painted, w * h / 10) << "the picture shows something";
    test::ExpectSamePicture(atReference, onPage, w, h);
  }
}

// A metafile the library refuses leaves no output file behind, not an empty one.
TEST(DrawingSampleEmf, RefusedPictureWritesNoFile) {
  const std::string dir = std::string(FOLIUM_TEST_DATA_DIR) + "/emf/";
  const std::string broken = test::ScratchFile("broken.emf");
  test::WriteFile(broken, test::ReadFile(dir + "anisotropic.emf").substr(0, 200));  // cut inside a record
  for (const std::string& emf : {dir + "emf_plus_only.emf", broken}) {
    SCOPED_TRACE(emf);
    const std::string pdf = test::ScratchFile("refused.pdf");
    std::remove(pdf.c_str());
    const test::TRun run = test::Run({EXAMPLE_drawing, pdf, "--emf", emf});
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("drawing: "), std::string::npos) << run.Output;
    std::FILE* file = std::fopen(pdf.c_str(), "rb");
    EXPECT_EQ(file, nullptr) << "an output file was written";
    if (file != nullptr) std::fclose(file);
  }
}

INSTANTIATE_TEST_SUITE_P(VectorAndRaster, EmfPlacement, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Raster" : "Vector"; });

}  // namespace
}  // namespace folium

// The drawing sample, rendered by poppler: the pixels that show each feature works.

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(images, 3u);  // JPEG, bitmap, PNG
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
      {383, 503, 0xFFFFFF, "transparent PNG corner, over white"},
      {320, 510, 0xFF0000, "red band beside the PNG"},
      {480, 90, 0xFFFF00, "filled rectangle"},
      {146, 422, 0x1E1E3C, "dark circle of the JPEG"},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(test::Near(page.Pixel(p.x, p.y), p.rgb, 24)) << p.what << ": " << std::hex << page.Pixel(p.x, p.y);
  const test::TRaster second = test::RenderPage(*pdf, 2);
  EXPECT_TRUE(test::Near(second.Pixel(260, 220), 0x1E1E3C, 24)) << std::hex << second.Pixel(260, 220);
}

}  // namespace
}  // namespace folium

// Pictures as people have them, placed on pages and judged by poppler: photos
// that carry an Exif orientation, pictures with transparency over a coloured
// background, and one picture placed many times.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <folium/component/folium.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/picture.h>
#include <folium/platform/stream.h>

#include "pdf/image.h"
#include "pdf/pdf_fixture.h"

#include "support/test_support.h"

namespace folium {
namespace {

std::string Picture(const std::string& name) {
  return test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/" + name);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// orientN.jpg hold one upright picture, 32 x 16, stored turned and mirrored
// each way and tagged so: shown upright, red is top left, green top right,
// blue bottom left, yellow bottom right. Each is placed as it is (its JPEG
// data unchanged) and rasterised, and both must show it upright.
TEST(PicturePlacement, ExifOrientationsShowUpright) {
  const std::string path = test::ScratchFile("orientations.pdf");
  TPicture pictures[8];
  {
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext context(&file, 400, 800, 0, 0, "", "", test::Reproducible());
    TPdfPage* page = context.AddPage();
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(o);
      TPicture& picture = pictures[o - 1];
      const std::string bytes = Picture("orient" + std::to_string(o) + ".jpg");
      picture.LoadFromBytes(bytes);
      const auto* jpeg = dynamic_cast<const TJPEGImage*>(picture.GetGraphic());
      ASSERT_NE(jpeg, nullptr);
      EXPECT_EQ(jpeg->GetOrientation(), o);
      EXPECT_EQ(picture.GetWidth(), 32);
      EXPECT_EQ(picture.GetHeight(), 16);
      const int32_t top = (o - 1) * 100;
      page->WriteImage(0, top, 160, 80, picture.GetGraphic(), false);
      // A copy: the same picture object drawn again reuses its image whatever the flag.
      const std::unique_ptr<TGraphic> copy = picture.GetGraphic()->Clone();
      page->WriteImage(200, top, 160, 80, copy.get(), true);
      const auto* image = dynamic_cast<const TPdfJpeg*>(context.GetXObjects()->GetItems(2 * (o - 1)));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetData(), bytes);
    }
    context.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const test::TRaster r = test::RenderPage(path, 1);
  for (int o = 1; o <= 8; ++o) {
    for (const int left : {0, 200}) {
      const int top = (o - 1) * 100;
      const struct {
        int x, y;
        unsigned rgb;
        const char* corner;
      } probes[] = {{left + 20, top + 20, 0xFF0000, "top left"},
                    {left + 140, top + 20, 0x00A000, "top right"},
                    {left + 20, top + 60, 0x0000FF, "bottom left"},
                    {left + 140, top + 60, 0xFFC800, "bottom right"}};
      for (const auto& p : probes)
        EXPECT_TRUE(test::Near(r.Pixel(p.x, p.y), p.rgb, 40))
            << "orientation " << o << (left == 0 ? " as JPEG, " : " rasterised, ") << p.corner << ": " << std::hex
            << r.Pixel(p.x, p.y);
    }
  }
}

// A PNG with an alpha channel, a 32-bit BMP with an alpha mask and a
// rasterised metafile, over a coloured background: what shows is each pixel
// composited over it.
TEST(PicturePlacement, TransparencyShowsWhatLiesBeneath) {
  const std::string path = test::ScratchFile("transparency.pdf");
  TPicture png, bmp;
  png.LoadFromBytes(Picture("alpha4.png"));
  bmp.LoadFromBytes(Picture("alpha4.bmp"));
  // A blue square on the left half of a metafile; the right half is unpainted.
  TMetafile emf;
  emf.SetWidth(40);
  emf.SetHeight(20);
  {
    TMetafileCanvas canvas(emf);
    canvas.SelectStockObject(NULL_PEN);
    canvas.SetBrush({BS_SOLID, clBlue, 0});
    canvas.Rectangle(0, 0, 21, 21);
  }
  {
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext context(&file, 400, 300, 0, 0, "", "", test::Reproducible());
    TPdfPage* page = context.AddPage();
    page->WriteFillColor(0x0080FF);  // orange: 0x00BBGGRR
    page->WriteFillRect(0, 0, 400, 300);
    page->WriteImage(0, 0, 160, 80, png.GetGraphic(), false);
    page->WriteImage(0, 100, 160, 80, bmp.GetGraphic(), false);
    page->WriteImage(0, 200, 160, 80, &emf, true);
    context.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  EXPECT_EQ(Count(test::QpdfNormalForm(path), "/SMask"), 3u);
  const test::TRaster r = test::RenderPage(path, 1);
  // Each source pixel is 40 x 40 points: opaque red, blue at alpha 128,
  // transparent green, opaque white; the background is (255, 128, 0).
  const unsigned expected[] = {0xFF0000, 0x7F4080, 0xFF8000, 0xFFFFFF};
  for (const int top : {0, 100}) {
    for (int x = 0; x < 4; ++x)
      EXPECT_TRUE(test::Near(r.Pixel(x * 40 + 20, top + 20), expected[x], 12))
          << (top == 0 ? "PNG" : "BMP") << " pixel " << x << ": " << std::hex << r.Pixel(x * 40 + 20, top + 20);
  }
  EXPECT_TRUE(test::Near(r.Pixel(40, 240), 0x0000FF, 12)) << "metafile, painted: " << std::hex << r.Pixel(40, 240);
  EXPECT_TRUE(test::Near(r.Pixel(120, 240), 0xFF8000, 12)) << "metafile, unpainted: " << std::hex << r.Pixel(120, 240);
}

// 2,000 placements of one JPEG, each image atom holding its own copy: the
// file holds the picture once.
TEST(PicturePlacement, IdenticalPicturesAreWrittenOnce) {
  test::UseTestFonts();
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(Picture("rgb.jpg"));
  TPicture png;
  png.LoadFromBytes(Picture("alpha4.png"));
  TFolium folium;
  folium.SetPdfOptions(test::Reproducible());
  TRenderCell* section = folium.GetDocument().GetSection(0);
  for (int k = 0; k < 2000; ++k) section->AddTextItem(std::make_unique<TRenderImage>(jpeg, false));
  for (int k = 0; k < 3; ++k) section->AddTextItem(std::make_unique<TRenderImage>(*png.GetGraphic(), false));
  const std::string path = test::ScratchFile("placed-often.pdf");
  folium.SetFileName(u"");
  {
    TFileStream file(path, TFileMode::fmCreate);
    folium.GenerateToStream(file);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const std::string qdf = test::QpdfNormalForm(path);
  EXPECT_EQ(Count(qdf, "/DCTDecode"), 1u);
  EXPECT_EQ(Count(qdf, "/SMask"), 1u);
  EXPECT_EQ(Count(qdf, "/Subtype /Image"), 3u);  // the JPEG, the PNG and its mask
  EXPECT_EQ(Count(qdf, " Do Q"), 2003u);
}

}  // namespace
}  // namespace folium

// Watermarks: on every page, turned and translucent through a graphics state,
// behind the content or over it.

#include <folium/component/watermark.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/layout/sequence.h>
#include <folium/layout/cell.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

TFont Font(int32_t size, int32_t color = 0) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  font.SetColor(color);
  return font;
}

// A document of pages of text under the watermark, or with black a page
// whose body is a black block that reaches past the page's centre.
std::string Generate(const TFoliumWatermark& watermark, const std::string& name, bool black) {
  TFolium pdf;
  pdf.SetPdfOptions(test::Reproducible());
  pdf.SetWatermark(watermark);
  TRenderCell* section = pdf.GetDocument().GetSection(0);
  if (black) {
    TRenderCell* block = section->AddParagraph();
    block->BgColor = 0;
    block->AddText(u"top" + std::u16string(18, u'\n') + u"bottom", Font(20));
  } else {
    std::u16string text;
    for (int i = 0; i < 400; ++i) text += u"Words under the watermark. ";
    section->AddParagraph()->AddText(text, Font(12));
  }
  const std::string path = test::ScratchFile(name);
  pdf.SetFileName(Utf8ToWide(path));
  pdf.GenerateToFile();
  test::ExpectQpdfCheck(path);
  return path;
}

TEST(Watermark, TextOnEveryPageThroughAGraphicsState) {
  test::UseTestFonts();
  TFoliumWatermark watermark;
  watermark.Text = u"CONFIDENTIAL";
  watermark.Font = Font(60, 0x0000FF);
  watermark.Opacity = 0.3;
  const std::string path = Generate(watermark, "text-watermark.pdf", false);
  const std::string file = test::ReadFile(path);
  EXPECT_EQ(file.substr(0, 8), "%PDF-1.4");
  const std::string qdf = test::QpdfNormalForm(path);
  EXPECT_TRUE(std::regex_search(qdf, std::regex("/CA 0\\.3\\s+/Type /ExtGState\\s+/ca 0\\.3"))) << qdf.substr(0, 2000);
  // One turned word a page, 45 degrees about the page's centre.
  const test::TRun pages = test::Run({"qpdf", "--show-npages", path});
  const int count = std::stoi(pages.Output);
  EXPECT_GE(count, 2);
  const std::regex turned("q /GS1 gs 0\\.70711 -0\\.70711 0\\.70711 0\\.70711 297\\.50 420\\.50 cm");
  EXPECT_EQ(std::distance(std::sregex_iterator(qdf.begin(), qdf.end(), turned), std::sregex_iterator()), count);
  for (int page = 1; page <= count; ++page) {
    // Read in the order drawn, a turned word comes out a letter a line.
    std::string text =
        test::Run({"pdftotext", "-raw", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"}).Output;
    std::erase(text, '\n');
    EXPECT_NE(text.find("CONFIDENTIAL"), std::string::npos) << "page " << page;
  }
}

// A grey square at the page's centre, a quarter opaque: hidden by the black
// block behind it, a dark grey over it; a light grey on the paper below.
TEST(Watermark, BehindOrOverTheContent) {
  test::UseTestFonts();
  TBitmap grey(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4 * 3; ++x) grey.ScanLine(y)[x] = 0x80;
  TFoliumWatermark watermark;
  watermark.Picture = std::shared_ptr<const TGraphic>(grey.Clone());
  watermark.Width = watermark.Height = 500;
  watermark.Angle = 0;
  watermark.Opacity = 0.25;
  const struct {
    bool over;
    unsigned centre;  // 0x00RRGGBB
  } cases[] = {{false, 0x000000}, {true, 0x202020}};
  for (const auto& c : cases) {
    watermark.Over = c.over;
    const std::string path = Generate(watermark, c.over ? "over.pdf" : "behind.pdf", true);
    const test::TRaster page = test::RenderPage(path, 1);
    EXPECT_TRUE(test::Near(page.Pixel(297, 420), c.centre, 6))
        << (c.over ? "over: " : "behind: ") << std::hex << page.Pixel(297, 420);
    // Below the black block, over white paper: 3/4 white, 1/4 grey.
    EXPECT_TRUE(test::Near(page.Pixel(297, 620), 0xDFDFDF, 6)) << std::hex << page.Pixel(297, 620);
    EXPECT_TRUE(test::Near(page.Pixel(297, 700), 0xFFFFFF, 6)) << std::hex << page.Pixel(297, 700);
  }
}

// A section's own watermark replaces the document's on every page of the
// section, its continuation pages too; an empty one leaves them unmarked.
TEST(Watermark, SectionsHaveTheirOwn) {
  test::UseTestFonts();
  TFolium pdf;
  pdf.SetPdfOptions(test::Reproducible());
  TFoliumWatermark watermark;
  watermark.Text = u"DOCUMENT";
  watermark.Font = Font(40);
  pdf.SetWatermark(watermark);
  watermark.Text = u"SECTIONONE";
  pdf.SetSectionWatermark(1, watermark);
  pdf.SetSectionWatermark(2, TFoliumWatermark{});
  std::u16string text;
  for (int i = 0; i < 500; ++i) text += u"words ";
  // Sections 0 and 1 run over more than one page.
  for (int32_t section = 0; section < 4; ++section) {
    TRenderCell* cell = pdf.GetDocument().GetSection(section);
    cell->AddParagraph()->AddText(u"section" + Utf8ToWide(std::to_string(section)), Font(12));
    for (int k = 0; k < (section < 2 ? 3 : 0); ++k) cell->AddParagraph()->AddText(text, Font(12));
  }
  const std::string path = test::ScratchFile("section-watermarks.pdf");
  pdf.SetFileName(Utf8ToWide(path));
  pdf.GenerateToFile();
  test::ExpectQpdfCheck(path);
  const int pages = std::stoi(test::Run({"qpdf", "--show-npages", path}).Output);
  const char* const marks[] = {"DOCUMENT", "SECTIONONE", "", "DOCUMENT"};
  int section = -1;
  std::vector<int> pagesOf(4, 0);
  for (int page = 1; page <= pages; ++page) {
    std::string read =
        test::Run({"pdftotext", "-raw", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"}).Output;
    std::erase(read, '\n');
    // A section's first page shows its name; the pages after it continue it.
    if (read.find("section" + std::to_string(section + 1)) != std::string::npos) ++section;
    ASSERT_GE(section, 0);
    ++pagesOf[static_cast<size_t>(section)];
    const std::string mark = marks[section];
    for (const char* word : {"DOCUMENT", "SECTIONONE"})
      EXPECT_EQ(read.find(word) != std::string::npos, mark == word) << "page " << page << ": " << word;
  }
  EXPECT_EQ(section, 3);
  EXPECT_GE(pagesOf[0], 2);
  EXPECT_GE(pagesOf[1], 2);
}

}  // namespace
}  // namespace folium

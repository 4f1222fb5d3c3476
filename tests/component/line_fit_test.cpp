// Text that does not fit its line stays inside its cell and on the page, as
// poppler reads the file back: word boxes from pdftotext -bbox.
#include <folium/component/folium.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/component/page_info.h>
#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

struct TWordBox {
  double XMin, YMin, XMax, YMax;
  std::string Text;
};

// The words of a file's first page, as pdftotext -bbox reads them.
std::vector<TWordBox> WordBoxes(const std::string& path) {
  const test::TRun run = test::Run({"pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<TWordBox> words;
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(run.Output.begin(), run.Output.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return words;
}

TFont Arial(int32_t size) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  return font;
}

class LineFit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFonts(); }

  std::string Generate(TFolium& folium, const std::string& name) {
    const std::string path = test::ScratchFile(name);
    folium.SetFileName(Utf8ToWide(path));
    folium.SetPdfOptions(test::Reproducible());
    folium.GenerateToFile();
    test::ExpectQpdfCheck(path);
    return path;
  }
};

// A 90-character address in a 60-point column: every glyph inside the cell, in
// every alignment, and the address whole in the text read back.
TEST_F(LineFit, LongAddressStaysInsideItsCell) {
  const std::string url =
      "https://example.org/reports/2026/quarterly/financial-statements/consolidated?reg=emea&q=42";
  ASSERT_EQ(url.size(), 90u);
  for (const TRenderTextAlign align : {rtaLeft, rtaCenter, rtaRight, rtaJustify}) {
    TFolium folium;
    auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{60, 200});
    table->Border = 0;
    table->Padding = TRect{0, 0, 0, 0};
    table->GetCells(0, 0)->AddText(Utf8ToWide(url), Arial(10), align);
    table->GetCells(1, 0)->AddText(u"NEXT", Arial(10));
    folium.GetDocument().GetSection(0)->AddItem(0, 0, std::move(table));
    const std::vector<TWordBox> words = WordBoxes(Generate(folium, "long-address.pdf"));
    std::string joined;
    double left = 1e9, right = 0, next = 0;
    for (const TWordBox& w : words) {
      if (w.Text == "NEXT") {
        next = w.XMin;
        continue;
      }
      joined += w.Text;
      left = std::min(left, w.XMin);
      right = std::max(right, w.XMax);
    }
    EXPECT_EQ(joined, std::regex_replace(url, std::regex("&"), "&amp;")) << "align " << align;
    // The second column starts 60 points right of the first.
    ASSERT_GT(next, 0);
    EXPECT_LE(right, next + 0.5) << "align " << align;
    EXPECT_GE(left, next - 60 - 0.5) << "align " << align;
  }
}

// A word in a large size on a narrow page: every letter on the page.
TEST_F(LineFit, LargeWordOnANarrowPageKeepsEveryLetter) {
  TFolium folium;
  folium.GetPageInfo().SetWidth(30);  // millimetres
  folium.GetDocument().GetSection(0)->AddText(u"MARKETPLACE", Arial(28));
  const std::string path = Generate(folium, "narrow-page.pdf");
  std::string joined;
  for (const TWordBox& w : WordBoxes(path)) {
    joined += w.Text;
    EXPECT_GE(w.XMin, 0);
    EXPECT_LE(w.XMax, MillimetresToPoints(30) + 0.5) << w.Text;
  }
  EXPECT_EQ(joined, "MARKETPLACE");
}

}  // namespace
}  // namespace folium

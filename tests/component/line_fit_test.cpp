// Text that does not fit its line stays inside its cell and on the page, as
// poppler reads the file back: word boxes from pdftotext -bbox.
#include <folium/component/folium.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/component/page_info.h>
#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>

#include "layout/hyphenation.h"
#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

using test::TWordBox;
using test::WordBoxes;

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

// The words of each line, top to bottom: lines are told apart by their tops.
std::vector<std::vector<TWordBox>> Lines(const std::vector<TWordBox>& words) {
  std::map<long, std::vector<TWordBox>> byTop;
  for (const TWordBox& w : words) byTop[std::lround(w.YMin * 10)].push_back(w);
  std::vector<std::vector<TWordBox>> lines;
  for (auto& [top, line] : byTop) {
    std::sort(line.begin(), line.end(), [](const TWordBox& a, const TWordBox& b) { return a.XMin < b.XMin; });
    lines.push_back(line);
  }
  return lines;
}

// A justified English paragraph in a 150-point column, set without and with
// hyphenation: every line that ends in a hyphen breaks its word where the
// patterns allow, the text comes back whole, and the widest gap between words
// narrows.
TEST_F(LineFit, HyphenationBreaksWhereThePatternsAllowAndNarrowsGaps) {
  const THyphenator* english = HyphenatorFor("en-US");
  if (english == nullptr) GTEST_SKIP() << "hyphen-en-us is not installed";
  const std::u16string text =
      u"Typographical conventions in professional publishing encourage hyphenation of considerably long "
      u"words, particularly within narrow justified columns, where otherwise unacceptable interword spacing "
      u"accumulates. Internationalization, responsibilities and telecommunications demonstrate the "
      u"characteristic difficulties: automatically hyphenated paragraphs distribute whitespace "
      u"proportionately, improving readability considerably.";
  double widest[2] = {0, 0};
  for (const bool hyphenate : {false, true}) {
    TFolium folium;
    folium.SetLanguage("en-US");
    folium.SetHyphenation(hyphenate);
    // In the document before its text, which takes the document's language.
    auto* table = static_cast<TRenderTable*>(
        folium.GetDocument().GetSection(0)->AddItem(0, 0, std::make_unique<TRenderTable>(std::vector<int32_t>{150})));
    table->Border = 0;
    table->Padding = TRect{0, 0, 0, 0};
    table->GetCells(0, 0)->AddText(text, Arial(10), rtaJustify);
    const auto lines = Lines(WordBoxes(Generate(folium, hyphenate ? "hyphenated.pdf" : "unhyphenated.pdf")));
    ASSERT_GT(lines.size(), 5u);
    std::string joined;
    int hyphenatedLines = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<TWordBox>& line = lines[k];
      for (size_t m = 0; m + 1 < line.size(); ++m)
        if (k + 1 < lines.size()) widest[hyphenate] = std::max(widest[hyphenate], line[m + 1].XMin - line[m].XMax);
      for (const TWordBox& w : line) joined += w.Text + " ";
      const std::string& last = line.back().Text;
      if (k + 1 == lines.size() || last.back() != '-') continue;
      // The word broken here, as the patterns hyphenate it.
      ++hyphenatedLines;
      const std::string head = last.substr(0, last.size() - 1);
      const std::string word = head + lines[k + 1].front().Text;
      std::u16string marked;
      ASSERT_TRUE(InsertHyphens(*english, Utf8ToWide(word), marked)) << word;
      size_t letters = 0, at = 0;
      for (; at < marked.size() && letters < Utf8ToWide(head).size(); ++at) letters += marked[at] != u'\u00AD';
      EXPECT_TRUE(at < marked.size() && marked[at] == u'\u00AD') << "no hyphen allowed after \"" << head << "\" in " << word;
    }
    EXPECT_EQ(hyphenatedLines > 0, hyphenate);
    // Rejoined, the text reads as written.
    std::string rejoined;
    for (size_t at = 0; at < joined.size(); ++at) {
      if (joined[at] == '-' && at + 1 < joined.size() && joined[at + 1] == ' ' && hyphenate) {
        ++at;
        continue;
      }
      rejoined += joined[at];
    }
    rejoined.pop_back();
    EXPECT_EQ(rejoined, WideToUtf8(text)) << (hyphenate ? "hyphenated" : "whole words");
  }
  std::printf("widest gap between words: %.2f pt whole words, %.2f pt hyphenated\n", widest[0], widest[1]);
  EXPECT_LT(widest[1], widest[0]);
}

}  // namespace
}  // namespace folium

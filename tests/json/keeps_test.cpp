// Page breaks, keeps, widows and orphans, and pictures taller than a page,
// checked on the text of the PDF: every line is a token of its own, and the
// page each token lands on tells what the cuts did.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>

#include "json_document.h"
#include "support/test_support.h"

namespace folium {
namespace {

// The tokens ("b3l2", "t4r1", ...) of a PDF's text with the page (from 1) each is on.
std::vector<std::pair<std::string, int>> TokensByPage(const std::string& path) {
  // In drawing order: a cell spanning rows is read before the rows below it.
  const test::TRun text = test::Run({"pdftotext", "-raw", path, "-"});
  EXPECT_EQ(text.ExitCode, 0) << text.Output;
  std::vector<std::pair<std::string, int>> tokens;
  const std::regex token("[a-z]+[0-9]+[a-z][0-9]+");
  int page = 1;
  std::string chunk;
  for (const char c : text.Output + '\f') {
    if (c != '\f') {
      chunk += c;
      continue;
    }
    for (auto it = std::sregex_iterator(chunk.begin(), chunk.end(), token); it != std::sregex_iterator(); ++it)
      tokens.emplace_back(it->str(), page);
    chunk.clear();
    ++page;
  }
  return tokens;
}

// Renders a JSON document; returns its warnings.
std::vector<std::string> Render(const std::string& json, const std::string& path) {
  test::UseTestFonts();
  TFolium folium;
  json::BuildDocument(json, folium);
  folium.SetFileName(Utf8ToWide(path));
  folium.GenerateToFile();
  test::ExpectQpdfCheck(path, "");
  return folium.GetWarnings();
}

// One block of a random document, as the test expects to find it.
struct TBlock {
  enum TKind { kHeading, kParagraph, kTable } Kind;
  std::vector<std::string> Lines;  // the tokens, one a line (or a row)
  bool KeepWithNext = false;
  bool KeepTogether = false;
  bool BreakBefore = false;  // a page break block comes before it
  int Widows = 2;
  int Orphans = 2;
  std::vector<size_t> Joined;  // rows joined to the row after them by a row span
};

// A document of headings kept with the next block, paragraphs of a few
// lines with random widows, orphans and keeps together, small tables (no row
// alone at the foot or head of a page, some rows joined in pairs by a cell
// spanning both) and page breaks. Every block, and
// every heading with the block after it, is much shorter than a page, so
// every wish can be honoured.
std::string RandomDocument(uint32_t seed, std::vector<TBlock>& blocks) {
  std::mt19937 random(seed);
  const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::ostringstream json;
  json << R"({"page": {"width": 120, "height": 150, "margins": 8}, "styles": {"default": {"size": 13}}, "sections": [[)";
  const int count = pick(12, 40);
  for (int b = 0; b < count; ++b) {
    TBlock block{};
    const int kind = pick(0, 9);
    block.Kind = kind < 2 ? TBlock::kHeading : kind < 8 ? TBlock::kParagraph : TBlock::kTable;
    block.BreakBefore = b > 0 && pick(0, 14) == 0;
    if (block.BreakBefore) json << R"({"page_break": true}, )";
    const std::string id = std::to_string(b);
    if (block.Kind == TBlock::kHeading) {
      block.Lines = {"h" + id + "l0"};
      block.KeepWithNext = true;
      json << R"({"paragraph": ")" << block.Lines[0] << R"(", "keep_with_next": true})";
    } else if (block.Kind == TBlock::kParagraph) {
      const int lines = pick(1, 6);
      for (int l = 0; l < lines; ++l) block.Lines.push_back("p" + id + "l" + std::to_string(l));
      block.Widows = pick(1, 3);
      block.Orphans = pick(1, 3);
      block.KeepTogether = pick(0, 5) == 0;
      json << R"({"paragraph": ")";
      for (int l = 0; l < lines; ++l) json << (l ? "\\n" : "") << block.Lines[static_cast<size_t>(l)];
      json << R"(", "widows": )" << block.Widows << R"(, "orphans": )" << block.Orphans
           << R"(, "keep_together": )" << (block.KeepTogether ? "true" : "false") << R"(, "keep_with_next": )"
           << (block.KeepWithNext ? "true" : "false") << "}";
    } else {
      const int rows = pick(1, 8);
      json << R"({"table": {"widths": [60, 60], "rows": [)";
      for (int r = 0; r < rows; ++r) {
        block.Lines.push_back("t" + id + "r" + std::to_string(r));
        json << (r ? ", " : "");
        if (r + 1 < rows && pick(0, 3) == 0) {
          // The first cell spans this row and the next, whose one cell takes
          // the second column.
          block.Joined.push_back(block.Lines.size() - 1);
          block.Lines.push_back("t" + id + "r" + std::to_string(++r));
          json << R"([{"content": ")" << block.Lines[block.Lines.size() - 2] << R"(", "rowspan": 2}, "x"], [")"
               << block.Lines.back() << R"("])";
          continue;
        }
        json << R"([")" << block.Lines.back() << R"(", "x"])";
      }
      json << "]}}";
    }
    json << (b + 1 < count ? ", " : "");
    blocks.push_back(block);
  }
  json << "]]}";
  return json.str();
}

TEST(FoliumJsonKeeps, RandomDocumentsKeepEveryWishAndLoseNoLine) {
  int joined = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<TBlock> blocks;
    const std::string json = RandomDocument(seed, blocks);
    const std::string path = test::ScratchFile("keeps-" + std::to_string(seed) + ".pdf");
    const std::vector<std::string> warnings = Render(json, path);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const std::vector<std::pair<std::string, int>> found = TokensByPage(path);
    for (const TBlock& block : blocks) joined += static_cast<int>(block.Joined.size());

    // Every line once, in order.
    std::vector<std::string> expected;
    for (const TBlock& block : blocks) expected.insert(expected.end(), block.Lines.begin(), block.Lines.end());
    std::vector<std::string> shown;
    std::map<std::string, int> page;
    for (const auto& [token, p] : found) {
      shown.push_back(token);
      page[token] = p;
    }
    ASSERT_EQ(shown, expected) << json;

    int pages = 0;
    for (const auto& [token, p] : found) pages = std::max(pages, p);
    EXPECT_GT(pages, 1);
    for (size_t b = 0; b < blocks.size(); ++b) {
      const TBlock& block = blocks[b];
      const int first = page[block.Lines.front()];
      const int last = page[block.Lines.back()];
      EXPECT_LE(last - first, 1) << "block " << b;
      if (block.BreakBefore) {
        EXPECT_GT(first, page[blocks[b - 1].Lines.back()]) << "block " << b;
      }
      if (block.KeepWithNext && b + 1 < blocks.size() && !blocks[b + 1].BreakBefore) {
        EXPECT_EQ(last, page[blocks[b + 1].Lines.front()]) << "block " << b << " ends a page\n" << json;
      }
      if (block.KeepTogether) {
        EXPECT_EQ(first, last) << "block " << b;
      }
      for (const size_t row : block.Joined)
        EXPECT_EQ(page[block.Lines[row]], page[block.Lines[row + 1]]) << "block " << b << " row " << row << "\n" << json;
      if (first == last) continue;
      // Split: the lines (rows) on each side.
      const auto before = std::count_if(block.Lines.begin(), block.Lines.end(),
                                        [&](const std::string& t) { return page[t] == first; });
      const auto after = static_cast<long>(block.Lines.size()) - before;
      EXPECT_GE(before, block.Orphans) << "block " << b << " leaves an orphan\n" << json;
      EXPECT_GE(after, block.Widows) << "block " << b << " carries a widow\n" << json;
    }
  }
  EXPECT_GT(joined, 20) << "the documents hold row spans";
}

// A picture twice as high as the page is scaled to the room a page has and
// placed on a page of its own, with a warning: the text around it keeps its
// order on the pages before and after.
TEST(FoliumJsonKeeps, PictureTallerThanThePageIsScaledToFit) {
  test::UseTestFonts();
  const std::string photo = std::string(FOLIUM_TEST_SOURCE_DIR) + "/../docs/json-examples/photo.jpg";
  // The page is 100 mm = 283 points high: the picture is 566 points high.
  const std::string json = R"({"page": {"width": 150, "height": 100, "margins": 5},
      "sections": [[{"paragraph": "a1b1"}, {"image": ")" + photo + R"(", "width": 100, "height": 566},
                    {"paragraph": "a2b2"}]]})";
  const std::string path = test::ScratchFile("tall-picture.pdf");
  const std::vector<std::string> warnings = Render(json, path);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("scaled"), std::string::npos) << warnings[0];
  const std::vector<std::pair<std::string, int>> found = TokensByPage(path);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (std::pair<std::string, int>{"a1b1", 1}));
  EXPECT_EQ(found[1], (std::pair<std::string, int>{"a2b2", 3}));
  EXPECT_EQ(test::PdfInfoField(path, "Pages"), "3");
}

}  // namespace
}  // namespace folium

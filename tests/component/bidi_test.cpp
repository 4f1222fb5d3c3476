// Right-to-left and mixed paragraphs as poppler reads the file back: the word
// boxes of pdftotext -bbox show the order words are laid in, their edges the
// alignment and indent.
#include <folium/component/folium.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/sequence.h>
#include <folium/platform/font.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

TFont Face(const char16_t* name) {
  TFont font;
  font.SetName(name);
  font.SetEmSize(12);
  return font;
}

class Bidi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFontsWithFallbackFaces(); }

  // One paragraph on a page, drawn and read back: each word's box by its text.
  std::map<std::string, test::TWordBox> Lay(const std::string& text, TRenderTextAlign align, TTextDirection direction,
                                            int32_t indent = 0) {
    TFolium folium;
    TRenderCell* section = folium.GetDocument().GetSection(0);
    TRenderCell* p = section->AddParagraph();
    p->Indent = indent;
    p->AddText(Utf8ToWide(text), Face(u"Noto Sans Hebrew"), align);
    auto* sequence = dynamic_cast<TRenderSequence*>(p->Atoms().Last());
    EXPECT_NE(sequence, nullptr);
    if (sequence != nullptr) sequence->SetDirection(direction);
    const std::string path = test::ScratchFile("bidi.pdf");
    folium.SetFileName(Utf8ToWide(path));
    folium.SetPdfOptions(test::Reproducible());
    folium.GenerateToFile();
    test::ExpectQpdfCheck(path);
    // pdftotext -bbox gives a right-to-left word's letters as they stand
    // from the left: each word is found by its text either way round.
    std::map<std::string, test::TWordBox> words;
    for (const test::TWordBox& box : test::WordBoxes(path)) {
      std::u16string reversed = Utf8ToWide(box.Text);
      std::reverse(reversed.begin(), reversed.end());
      words.emplace(box.Text, box);
      if (reversed != Utf8ToWide(box.Text)) words.emplace(WideToUtf8(reversed), box);
    }
    return words;
  }
};

// The words from the left as laid: each case's words by their texts as
// poppler reads them back (a right-to-left word reads in logical order).
TEST_F(Bidi, WordsAreLaidInVisualOrder) {
  const struct {
    const char* Text;
    TTextDirection Direction;
    std::vector<std::string> FromLeft;
  } cases[] = {
      // A Hebrew paragraph: its words from the right, the number and the
      // Latin word keeping their own order inside it.
      {"שלום 123 עולם abc def", tdAuto, {"abc", "def", "עולם", "123", "שלום"}},
      {"שלום 123 עולם abc def", tdRightToLeft, {"abc", "def", "עולם", "123", "שלום"}},
      // A Hebrew phrase inside English: reversed in place.
      {"one שתיים שלוש four", tdAuto, {"one", "שלוש", "שתיים", "four"}},
      // English in a paragraph set right to left: the Latin run keeps its
      // order at the right end, where the paragraph starts.
      {"alpha beta שלום", tdRightToLeft, {"שלום", "alpha", "beta"}},
      {"alpha beta שלום gamma", tdRightToLeft, {"gamma", "שלום", "alpha", "beta"}},
      // Arabic with a year and Arabic-Indic digits.
      {"عام 2024 هجري", tdAuto, {"هجري", "2024", "عام"}},
  };
  for (const auto& c : cases) {
    const std::map<std::string, test::TWordBox> words = Lay(c.Text, rtaLeft, c.Direction);
    for (size_t i = 1; i < c.FromLeft.size(); ++i) {
      ASSERT_TRUE(words.count(c.FromLeft[i - 1]) && words.count(c.FromLeft[i])) << c.Text;
      EXPECT_LT(words.at(c.FromLeft[i - 1]).XMax, words.at(c.FromLeft[i]).XMin + 0.5)
          << c.Text << ": " << c.FromLeft[i - 1] << " before " << c.FromLeft[i];
    }
  }
}

// A right-to-left paragraph: set at the right when asked, its indent on the
// right, and the last line of a justified one at the right too.
TEST_F(Bidi, RightToLeftParagraphsStartAtTheRight) {
  const std::string words12 = "משפט ארוך בעברית שממלא יותר משורה אחת כדי שנראה את השורה האחרונה ";
  // Over two lines of the page's width, "זהו" first and "סוף" last.
  const std::string sentence = "זהו " + words12 + words12 + words12 + words12 + "סוף";
  const auto rightEdge = [](const std::map<std::string, test::TWordBox>& words) {
    double right = 0;
    for (const auto& [text, box] : words) right = std::max(right, box.XMax);
    return right;
  };
  // The column's right edge, as a left-to-right line set at the right finds it.
  std::map<std::string, test::TWordBox> words = Lay("abc def", rtaRight, tdLeftToRight);
  const double column = rightEdge(words);
  const double left = Lay("abc def", rtaLeft, tdLeftToRight).at("abc").XMin;
  // Right-aligned, with and without a 40-point indent on the first line.
  words = Lay("שלום עולם", rtaRight, tdAuto);
  EXPECT_NEAR(rightEdge(words), column, 1.0);
  words = Lay("שלום עולם", rtaRight, tdAuto, 40);
  EXPECT_NEAR(rightEdge(words), column - 40, 1.0);
  // Justified: the last word ("סוף") sits at the left end of the last line,
  // a full line's width from the right edge.
  words = Lay(sentence, rtaJustify, tdAuto);
  ASSERT_TRUE(words.count("זהו") && words.count("סוף"));
  EXPECT_NEAR(words.at("זהו").XMax, column, 1.0);
  EXPECT_GT(words.at("סוף").YMin, words.at("זהו").YMin + 1);
  EXPECT_GT(words.at("סוף").XMin, left + 20);  // not at the left edge: the last line is short
  // The same paragraph forced left to right: each line's Hebrew still reads
  // from the right, but the short last line sits at the left.
  words = Lay(sentence, rtaJustify, tdLeftToRight);
  EXPECT_NEAR(words.at("סוף").XMin, left, 1.0);
  EXPECT_NEAR(words.at("זהו").XMax, column, 1.0);
}

}  // namespace
}  // namespace folium

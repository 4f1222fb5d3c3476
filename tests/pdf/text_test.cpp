// Words recorded on pages, turned into font objects and text blocks when the
// document is generated; judged exactly and by poppler.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/color.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFonts(); }

  void SetUp() override {
    stream = std::make_unique<TMemoryStream>();
    context = std::make_unique<TPdfContext>(stream.get(), 595, 842, 0, 0, "", "", test::Reproducible());
    page = context->AddPage();
  }

  TFont Font(const char* name, int size, TFontStyles style = {}) {
    TFont f;
    f.SetName(Utf8ToWide(name));
    f.SetSize(size);
    f.SetStyle(style);
    return f;
  }

  // Generates, writes the file, has qpdf check it and returns its path.
  std::string Generate(bool embedded, const std::string& name = "text.pdf") {
    context->Generate(embedded);
    const std::string path = test::ScratchFile(name);
    stream->SaveToFile(path);
    test::ExpectQpdfCheck(path);
    return path;
  }

  std::string Text(const std::string& path) {
    const test::TRun run = test::Run({"pdftotext", "-layout", path, "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return run.Output;
  }

  std::unique_ptr<TMemoryStream> stream;
  std::unique_ptr<TPdfContext> context;
  TPdfPage* page = nullptr;
};

TEST_F(TextTest, OneWordMakesOneBlockAfterTheGraphics) {
  const TFont f = Font("Arial", 10);
  context->SetFont(f);
  EXPECT_EQ(context->GetCurFontHeight(), 13);
  page->WriteLine(0, 0, 10, 10);
  page->AddWordW(u"Hi", 7200, 3600);
  const int32_t shift = context->GetCurFontBaseLine();
  const std::string path = Generate(true);
  // Used characters of the font, ascending: space, H, i; codes 32, 33, 34 (the
  // space is code 32). The text matrix stands the glyphs upright on the
  // flipped page, at the baseline.
  EXPECT_EQ(page->GetData(), "1 0 0 -1 0 842 cm 2 J 0 0 m 10 10 l S q BT/F1 13 Tf 0 0 0 rg 1 0 0 -1 72 " +
                                 std::to_string(36 + shift) + " Tm(!\")Tj ET Q");
  EXPECT_NE(Text(path).find("Hi"), std::string::npos);
}

TEST_F(TextTest, AWordKeepsTheShapesAroundItApart) {
  context->SetFont(Font("Arial", 10));
  page->FillRect(clGray, 0, 0, 5, 5);
  page->AddWordW(u"one", 1000, 1000);
  page->FillRect(clGray, 0, 5, 5, 5);
  page->StrokeLine(clBlack, 0, 0, 0, 10, 0);
  page->AddWordW(u"two", 1000, 3000);
  page->StrokeLine(clBlack, 0, 0, 5, 10, 0);
  Generate(true);
  // Each word is written where it was placed, between two paths.
  EXPECT_EQ(std::regex_replace(page->GetData(), std::regex(" q BT.*? ET Q"), " TEXT"),
            "1 0 0 -1 0 842 cm 2 J 0.502 0.502 0.502 rg 0 0 5 5 re f TEXT 0 5 5 5 re f 0 w 0 0 m 10 0 l S TEXT"
            " 0 w 0 5 m 10 5 l S");
}

TEST_F(TextTest, GraphicsBetweenWordsSplitTheBlocks) {
  context->SetFont(Font("Arial", 10));
  page->AddWordW(u"one", 1000, 1000);
  page->AddWordW(u"two", 5000, 1000);  // same stream position: same block
  page->WriteFillRect(0, 0, 5, 5);
  page->AddWordW(u"three", 1000, 3000);
  const std::string path = Generate(true);
  const std::string& s = page->GetData();
  const size_t first = s.find(" q BT");
  const size_t rect = s.find(" 0 0 5 5 re f");
  const size_t second = s.find(" q BT", first + 1);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(rect, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, rect);
  EXPECT_LT(rect, second);
  EXPECT_EQ(s.find(" ET Q"), rect - 5);  // the first block closes right before the rectangle
  EXPECT_EQ(s.find(" q BT", second + 1), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 5), " ET Q");
  // One Tf for the two words of the first block, which share one string,
  // the gap between them a space widened by the word spacing.
  EXPECT_EQ(s.find("Tf", s.find("Tf") + 1), s.find("Tf", second));
  const size_t shown = s.find(" Tw(");
  EXPECT_LT(shown, rect) << s;
  EXPECT_EQ(s.find(' ', shown + 1), s.find(")Tj", shown) - 4) << s;  // "one two"
  EXPECT_LT(s.find(")Tj"), rect) << s;
  EXPECT_EQ(s.find(" Td"), std::string::npos);
  EXPECT_TRUE(std::regex_search(Text(path), std::regex("one +two")));
}

TEST_F(TextTest, WordsOfALineLandWhereTheyWereAdded) {
  // Lines of words at uneven places, in sizes whose displacements need no,
  // one and two decimals, with a colour and a font change inside a line and
  // a word placed left of the one before it; poppler reports where every
  // word starts.
  struct TPlaced {
    const char* Font;
    int Height;
    int32_t Color;
    const char16_t* Word;
    int32_t x, y;
  };
  const TPlaced words[] = {
      {"Arial", 10, clBlack, u"justified", 1000, 2000},   {"Arial", 10, clBlack, u"words", 5637, 2000},
      {"Arial", 10, clBlack, u"spread", 9001, 2000},      {"Arial", 10, clRed, u"red", 12999, 2000},
      {"Times New Roman", 10, clRed, u"serif", 15555, 2000}, {"Arial", 10, clBlack, u"back", 19003, 2000},
      {"Arial", 37, clBlack, u"Large", 1000, 9000},        {"Arial", 37, clBlack, u"type", 13777, 9000},
      {"Arial", 120, clBlack, u"Huge", 1000, 30000},       {"Arial", 120, clBlack, u"Ok", 33333, 30000},
      {"Arial", 10, clBlack, u"before", 40000, 2000},      {"Arial", 10, clBlack, u"after", 30000, 2000},
  };
  for (const TPlaced& w : words) {
    TFont f;
    f.SetName(Utf8ToWide(w.Font));
    f.SetHeight(-w.Height);
    f.SetColor(w.Color);
    context->SetFont(f);
    page->AddWordW(w.Word, w.x, w.y);
  }
  const std::string path = Generate(true, "placed.pdf");
  const std::string& s = page->GetData();
  size_t moves = 0;
  for (size_t at = s.find(" Td"); at != std::string::npos; at = s.find(" Td", at + 1)) ++moves;
  EXPECT_EQ(moves, 3u) << s;  // a Td for each new baseline only
  const test::TRun bbox = test::Run({"pdftotext", "-bbox", path, "-"});
  ASSERT_EQ(bbox.ExitCode, 0);
  for (const TPlaced& w : words) {
    const std::regex found("<word xMin=\"([0-9.]+)\"[^>]*>" + WideToUtf8(w.Word) + "</word>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bbox.Output, m, found)) << WideToUtf8(w.Word) << "\n" << bbox.Output;
    EXPECT_NEAR(std::stod(m[1].str()), w.x / 100.0, 0.006) << WideToUtf8(w.Word);
  }
}

TEST_F(TextTest, JustifiedLinesAreStringsWithSpacesAndWordSpacing) {
  // A line spread the way justified paragraphs are (the extra space shared
  // out in whole hundredths of a point), then a word that holds a space of
  // its own on the next line; embedded and referenced.
  for (const bool embedded : {true, false}) {
    SCOPED_TRACE(embedded);
    SetUp();
    TFont f;
    f.SetName(u"Arial");
    f.SetHeight(-10);
    context->SetFont(f);
    const int32_t height = context->GetCurFontHeight();
    const int32_t space = FontManager().CharWidth(32) * height / 10;
    const std::u16string words[] = {u"Justified", u"lines", u"spread", u"their", u"words", u"evenly", u"apart"};
    constexpr int32_t kExtra = 1234;  // hundredths of a point, over six gaps
    std::vector<int32_t> xs;
    int32_t x = 1000;
    for (int32_t i = 0; i < 7; ++i) {
      xs.push_back(x);
      page->AddWordW(words[i], x, 2000);
      x += FontManager().StringWidthW(words[i]) * height / 10 + space;
      x += kExtra * (i + 1) / 6 - kExtra * i / 6;
    }
    page->AddWordW(u"a b", 1000, 4000);
    const std::string path = Generate(embedded, embedded ? "justified.pdf" : "justified-referenced.pdf");
    const std::string& s = page->GetData();
    // One string of the seven words and six spaces, no displacement between
    // them, after the word spacing; the spacing goes back to 0 for the word
    // whose own space takes no extra.
    const std::regex line(" ([0-9.]+) Tw\\[?(-?[0-9.]+)?\\(([^()]*)\\)(\\]TJ|Tj)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, line)) << s;
    EXPECT_GT(std::stod(m[1].str()), 0.2);
    EXPECT_EQ(std::count(m[3].first, m[3].second, ' '), 6) << s;
    EXPECT_NE(s.find(" 0 Tw("), std::string::npos) << s;
    const test::TRun bbox = test::Run({"pdftotext", "-bbox", path, "-"});
    ASSERT_EQ(bbox.ExitCode, 0);
    auto expectAt = [&](const std::u16string& word, double at) {
      const std::regex found("<word xMin=\"([0-9.]+)\"[^>]*>" + WideToUtf8(word) + "</word>");
      std::smatch w;
      ASSERT_TRUE(std::regex_search(bbox.Output, w, found)) << WideToUtf8(word) << "\n" << bbox.Output;
      EXPECT_NEAR(std::stod(w[1].str()), at, 0.006) << WideToUtf8(word);
    };
    for (int32_t i = 0; i < 7; ++i) expectAt(words[i], xs[static_cast<size_t>(i)] / 100.0);
    expectAt(u"b", (1000 + FontManager().StringWidthW(u"a ") * height / 10.0) / 100.0);
  }
}

TEST_F(TextTest, ThreeHundredCharactersMakeTwoSubsets) {
  context->SetFont(Font("Arial", 12));
  std::u16string all;
  for (char16_t c = 0x21; all.size() < 299; ++c)
    if (c < 0x7F || c >= 0xA1) all += c;
  // Space plus 299 more used characters: positions 0..299, subsets of 255 and 45.
  const std::string size = std::to_string(context->GetCurFontHeight());
  page->AddWordW(all, 0, 0);
  const std::u16string across = all.substr(252, 4);  // positions 253..256 of the font
  page->WriteLine(0, 0, 1, 1);  // a new text block for the second word
  page->AddWordW(across, 10000, 10000);
  const std::string path = Generate(true);
  const std::string qdf = test::QpdfNormalForm(path);
  EXPECT_NE(qdf.find("/BaseFont /AAAAAA+LiberationSans"), std::string::npos);
  EXPECT_NE(qdf.find("/BaseFont /AAAAAB+LiberationSans"), std::string::npos);
  EXPECT_NE(qdf.find("/LastChar 255"), std::string::npos);
  EXPECT_NE(qdf.find("/FirstChar 33"), std::string::npos);
  EXPECT_NE(qdf.find("/LastChar 79"), std::string::npos);  // 45 codes from 33, past ( and )
  EXPECT_NE(qdf.find("45 beginbfrange"), std::string::npos);
  // The first subset's 255 entries go in sections of at most 100, as CMaps require.
  const std::regex section("(\\d+) beginbfrange");
  std::vector<int> sections;
  for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), section); it != std::sregex_iterator(); ++it)
    sections.push_back(std::stoi((*it)[1]));
  std::sort(sections.begin(), sections.end());
  EXPECT_EQ(sections, (std::vector<int>{45, 55, 100, 100}));
  // The second word switches subsets inside itself: two characters in F1,
  // then two in F1-2, which go on where the first run ends. The codes a
  // string escapes come last in a subset; a subset without the space starts
  // at code 33.
  const std::string& s = page->GetData();
  const std::string y = std::to_string(100 + context->GetCurFontBaseLine());
  const std::string tail = " q BT/F1 " + size + " Tf 0 0 0 rg 1 0 0 -1 100 " + y + " Tm(\\)\\\\)Tj/F1-2 " + size +
                           " Tf(!\")Tj ET Q";
  ASSERT_GT(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
  const std::string text = Text(path);
  EXPECT_NE(text.find(WideToUtf8(across)), std::string::npos) << text;
}

TEST_F(TextTest, MissingStylesAreImitatedWhenEmbedding) {
  // This family has a regular face only.
  context->SetFont(Font("DejaVu Math TeX Gyre", 10, TFontStyle::fsBold));
  page->AddWordW(u"B", 1000, 1000);
  context->SetFont(Font("DejaVu Math TeX Gyre", 10, TFontStyle::fsItalic));
  page->AddWordW(u"I", 1000, 3000);
  const std::string path = Generate(true);
  const std::string& s = page->GetData();
  // Bold: the run four times, offset by a hundredth of the size.
  EXPECT_NE(s.find(")Tj 0.13 0 Td("), std::string::npos) << s;
  EXPECT_NE(s.find(")Tj 0 0.13 Td("), std::string::npos) << s;
  EXPECT_NE(s.find(")Tj -0.13 0 Td("), std::string::npos) << s;
  // Italic: the slanted matrix, then the upright one again.
  EXPECT_NE(s.find(" 1 0 0.2 -1 10 "), std::string::npos) << s;
  const std::string qdf = test::QpdfNormalForm(path);
  // One embedded font serves both.
  const size_t font = qdf.find("/BaseFont /AAAAAA+DejaVuMath");
  EXPECT_NE(font, std::string::npos);
  EXPECT_EQ(qdf.find("/BaseFont /AAAAAA+DejaVuMath", font + 1), std::string::npos);
  const std::string text = Text(path);
  EXPECT_NE(text.find('B'), std::string::npos);
  EXPECT_NE(text.find('I'), std::string::npos);
}

TEST_F(TextTest, ReferencedFontsNameTheMissingStyle) {
  context->SetFont(Font("DejaVu Math TeX Gyre", 10, TFontStyle::fsBold));
  page->AddWordW(u"Bold", 1000, 1000);
  context->SetFont(Font("Arial", 10, TFontStyle::fsItalic));
  page->AddWordW(u"Italic", 1000, 3000);
  const std::string path = Generate(false);
  const std::string qdf = test::QpdfNormalForm(path);
  const std::string regular = FontManager().ResolveFace("DejaVu Math TeX Gyre", false, false).UniqueName;
  EXPECT_NE(qdf.find("/BaseFont /" + regular + ",Bold"), std::string::npos) << qdf;
  EXPECT_NE(qdf.find("/BaseFont /LiberationSansItalic"), std::string::npos) << qdf;
  EXPECT_EQ(qdf.find("/FontFile2"), std::string::npos);
  const test::TRun fonts = test::Run({"pdffonts", path});
  EXPECT_NE(fonts.Output.find(regular + ",Bold"), std::string::npos) << fonts.Output;
  // No imitation in the stream: the viewer does it from the name.
  EXPECT_EQ(page->GetData().find(" 0 0.13 Td"), std::string::npos);
  EXPECT_EQ(page->GetData().find(" 1 0 0.2 -1 "), std::string::npos);
}

TEST_F(TextTest, EmbeddedSubsetsCarryUnicodeMaps) {
  context->SetFont(Font("Times New Roman", 14));
  page->AddWordW(u"Ab\u00E9\u20AC", 1000, 1000);
  const std::string path = Generate(true);
  const std::string qdf = test::QpdfNormalForm(path);
  // Codes from 32 in ascending character order: space, A, b, e acute, euro.
  EXPECT_NE(qdf.find("5 beginbfrange\n<20> <20> <0020>\n<21> <21> <0041>\n<22> <22> <0062>\n<23> <23> <00E9>\n"
                     "<24> <24> <20AC>\nendbfrange"),
            std::string::npos)
      << qdf;
  EXPECT_NE(stream->Data().find("/Differences [32 /space /A /b /eacute /Euro]"), std::string::npos);
  // pdffonts: embedded, subset, with a Unicode map.
  const test::TRun fonts = test::Run({"pdffonts", path});
  EXPECT_TRUE(std::regex_search(fonts.Output, std::regex("AAAAAA\\+LiberationSerif\\s+TrueType\\s+\\S+\\s+yes\\s+yes\\s+yes")))
      << fonts.Output;
  EXPECT_NE(Text(path).find("Ab\xC3\xA9\xE2\x82\xAC"), std::string::npos);
}

}  // namespace
}  // namespace folium

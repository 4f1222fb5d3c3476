// The textfile sample: a UTF-8 text typeset over several pages, read back by poppler.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace folium {
namespace {

bool HyphenatorAbsent() { return !std::filesystem::exists("/usr/share/hyphen/hyph_en_US.dic"); }

TEST(TextfileSample, ParagraphsLineBreaksAndPageFooters) {
  // A byte-order mark, CRLF and LF endings, a blank line of spaces, and 60
  // paragraphs of two lines each: enough for several pages.
  std::string text = "\xEF\xBB\xBF" "Premi\xC3\xA8re ligne, caf\xC3\xA9 \xE2\x82\xAC\r\nsa deuxi\xC3\xA8me ligne\r\n  \r\n";
  for (int i = 1; i <= 60; ++i)
    text += "Paragraph " + std::to_string(i) + " starts here\nand its second line stays a line\n\n";
  const std::string in = test::ScratchFile("text.txt");
  test::WriteFile(in, text);

  for (const std::string mode : {"embed", "reference"}) {
    const std::string pdf = test::ScratchFile("text-" + mode + ".pdf");
    const test::TRun run = test::Run({EXAMPLE_textfile, in, pdf, "--size", "12", "--fonts", mode});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    test::ExpectQpdfCheck(pdf);
    const test::TRun out = test::Run({"pdftotext", pdf, "-"});
    const std::string& t = out.Output;
    EXPECT_NE(t.find("Premi\xC3\xA8re ligne, caf\xC3\xA9 \xE2\x82\xAC\nsa deuxi\xC3\xA8me ligne\n"), std::string::npos) << t;
    for (int i : {1, 30, 60})
      EXPECT_NE(t.find("Paragraph " + std::to_string(i) + " starts here\nand its second line stays a line\n"),
                std::string::npos)
          << i;
    const int pages = std::stoi(test::PdfInfoField(pdf, "Pages"));
    EXPECT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p)
      EXPECT_NE(t.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << p;
    const test::TRun fonts = test::Run({"pdffonts", pdf});
    EXPECT_EQ(std::regex_search(fonts.Output, std::regex("\\+LiberationSans +TrueType +Custom +yes yes yes")),
              mode == "embed")
        << fonts.Output;
  }
}

TEST(TextfileSample, MixedScriptsFallBackAndMissingCharactersAreNamed) {
  // Arial (Liberation Sans) lacks the Chinese, the Arabic and the emoji: they
  // come from the installed faces that have them. No face has the private-use
  // character: a box, and its name on standard error.
  const std::string in = test::ScratchFile("mixed.txt");
  test::WriteFile(in,
                  "Chinese \xE4\xB8\xAD\xE6\x96\x87 and Greek \xCE\xA9\n"
                  "Arabic \xD8\xA7\xD9\x84 and an emoji \xF0\x9F\x98\x80\n\n"
                  "private \xF4\x8F\xBF\xBD end\n");
  for (const std::string mode : {"embed", "reference"}) {
    const std::string pdf = test::ScratchFile("mixed-" + mode + ".pdf");
    const test::TRun run = test::Run({EXAMPLE_textfile, in, pdf, "--fonts", mode});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("textfile: No installed font can show U+10FFFD"), std::string::npos) << run.Output;
    test::ExpectQpdfCheck(pdf);
    const std::string text = test::Run({"pdftotext", pdf, "-"}).Output;
    for (const char* part : {"Chinese \xE4\xB8\xAD\xE6\x96\x87 and Greek \xCE\xA9", "\xD8\xA7", "\xD9\x84",
                             "and an emoji \xF0\x9F\x98\x80", "private \xF4\x8F\xBF\xBD end"})
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // Arial and at least two fallback faces, below pdffonts' two heading lines.
    const std::string fonts = test::Run({"pdffonts", pdf}).Output;
    EXPECT_GE(std::count(fonts.begin(), fonts.end(), '\n'), 2 + 3) << fonts;
  }
}

// The code points of UTF-8 text but its blanks, counted.
std::map<char32_t, int> Letters(const std::string& text) {
  std::map<char32_t, int> letters;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += length;
    if (c > 0x20 && c != 0xA0 && c != 0xFEFF) ++letters[c];
  }
  return letters;
}

// Texts translators wrote (GnuPG's help in Czech, Greek, Russian, Belarusian,
// Japanese, Chinese, Turkish, Polish and Hungarian): nearly every character
// comes back from the file, and every word lies on its page.
TEST(TextfileSample, RealTextsComeBackWhole) {
  const std::string dir = "/usr/share/gnupg";
  if (!std::filesystem::exists(dir + "/help.ru.txt")) GTEST_SKIP() << "gnupg-l10n is not installed";
  for (const char* language : {"cs", "el", "ru", "be", "ja", "zh_CN", "tr", "pl", "hu"}) {
    const std::string in = dir + "/help." + language + ".txt";
    const std::string pdf = test::ScratchFile(std::string("help-") + language + ".pdf");
    const test::TRun run = test::Run({EXAMPLE_textfile, in, pdf});
    ASSERT_EQ(run.ExitCode, 0) << language << ": " << run.Output;
    test::ExpectQpdfCheck(pdf);
    const std::map<char32_t, int> written = Letters(test::ReadFile(in));
    const std::map<char32_t, int> read = Letters(test::Run({"pdftotext", pdf, "-"}).Output);
    int total = 0, found = 0;
    for (const auto& [c, n] : written) {
      total += n;
      const auto it = read.find(c);
      found += it == read.end() ? 0 : std::min(n, it->second);
    }
    EXPECT_GE(found, total * 0.995) << language << ": " << found << " of " << total;
    const int pages = std::stoi(test::PdfInfoField(pdf, "Pages"));
    for (int page = 1; page <= pages; ++page)
      for (const test::TWordBox& word : test::WordBoxes(pdf, page))
        EXPECT_TRUE(word.XMin >= 0 && word.XMax <= 595.5 && word.YMin >= 0 && word.YMax <= 842.5)
            << language << " page " << page << ": " << word.Text;
  }
}

// --lang hyphenates by the language's patterns: lines end in hyphens that the
// text does not have, and the words come back whole once rejoined.
TEST(TextfileSample, LanguageHyphenates) {
  std::string words;
  for (int k = 0; k < 40; ++k) words += "internationalization characteristically incomprehensibility ";
  const std::string in = test::ScratchFile("hyphenate.txt");
  test::WriteFile(in, words);
  for (const bool hyphenate : {false, true}) {
    const std::string pdf = test::ScratchFile(hyphenate ? "hyphenated.pdf" : "whole.pdf");
    std::vector<std::string> argv{EXAMPLE_textfile, in, pdf};
    if (hyphenate) argv.insert(argv.end(), {"--lang", "en-US"});
    const test::TRun run = test::Run(argv);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    test::ExpectQpdfCheck(pdf);
    // Word boxes: pdftotext's plain text joins words hyphenated at a line's end.
    const std::string text = test::Run({"pdftotext", "-bbox", "-l", "1", pdf, "-"}).Output;
    size_t hyphens = 0;
    for (size_t at = text.find("-</word>"); at != std::string::npos; at = text.find("-</word>", at + 1)) ++hyphens;
    if (hyphenate && hyphens == 0 && HyphenatorAbsent()) GTEST_SKIP() << "hyphen-en-us is not installed";
    EXPECT_EQ(hyphens > 0, hyphenate) << text;
  }
}

TEST(TextfileSample, BadArgumentsAndMissingInput) {
  const std::string pdf = test::ScratchFile("none.pdf");
  EXPECT_EQ(test::Run({EXAMPLE_textfile, "only-one-argument.txt"}).ExitCode, 2);
  EXPECT_EQ(test::Run({EXAMPLE_textfile, "in.txt", pdf, "--size", "0"}).ExitCode, 2);
  EXPECT_EQ(test::Run({EXAMPLE_textfile, "in.txt", pdf, "--fonts", "maybe"}).ExitCode, 2);
  const test::TRun missing = test::Run({EXAMPLE_textfile, test::ScratchFile("absent.txt"), pdf});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Output.find("cannot open"), std::string::npos) << missing.Output;
}

}  // namespace
}  // namespace folium

// RTF of other producers (LibreOffice, pandoc, a file written by hand) opens
// and exports with every word and its looks; what the writer writes reads
// back in pandoc and LibreOffice with the same runs.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <folium/folium.h>

#include "rtf.h"
#include "styledtext_document.h"
#include "support/test_support.h"

namespace styledtext {
namespace {

using folium::TFontStyle;
namespace t = folium::test;

const std::string kFixtures = STYLEDTEXT_FIXTURES_DIR;

// The run holding text, or null.
const TRun* FindRun(const TStyledDocument& doc, std::u16string_view text, const TParagraph** paragraph = nullptr) {
  for (const TParagraph& p : doc.Paragraphs)
    for (const TRun& r : p.Runs)
      if (r.Text.find(text) != std::u16string::npos) {
        if (paragraph != nullptr) *paragraph = &p;
        return &r;
      }
  return nullptr;
}

struct TWordBox {
  std::string Word;
  double XMin, XMax, YMin;
};

// The words poppler finds on page 1, with their boxes.
std::vector<TWordBox> WordBoxes(const std::string& pdf) {
  const t::TRun run = t::Run({"pdftotext", "-f", "1", "-l", "1", "-bbox", "-enc", "UTF-8", pdf, "-"});
  std::vector<TWordBox> boxes;
  std::istringstream in(run.Output);
  std::string line;
  while (std::getline(in, line)) {
    double x0, y0, x1, y1;
    const size_t at = line.find("<word ");
    if (at == std::string::npos) continue;
    if (std::sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1) != 4)
      continue;
    const size_t open = line.find('>', at) + 1;
    boxes.push_back({line.substr(open, line.find("</word>") - open), x0, x1, y0});
  }
  return boxes;
}

const TWordBox* FindWord(const std::vector<TWordBox>& boxes, const std::string& word) {
  for (const TWordBox& b : boxes)
    if (b.Word == word) return &b;
  return nullptr;
}

// Exports the file; returns the PDF's path after checking it with qpdf and
// finding every word of the document in pdftotext's text.
std::string ExportAndCheckWords(const std::string& name) {
  t::UseTestFonts();
  const TStyledDocument doc = LoadStyledText(kFixtures + "/" + name);
  const std::string pdf = t::ScratchFile(name + ".pdf");
  folium::TFolium folium;
  BuildStyledTextDocument(doc, {}, STYLEDTEXT_DATA_DIR, folium);
  folium.SetFileName(folium::Utf8ToWide(pdf));
  folium.GenerateToFile();
  t::ExpectQpdfCheck(pdf);
  // The library sets a space between the words of two runs even where the
  // runs meet inside a word ("section" and ","), so the text is compared
  // without its white space: all of it, in order.
  const auto squeeze = [](const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\xC2\xA0") == 0) {  // no-break space
        ++i;
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(text[i]))) out += text[i];
    }
    return out;
  };
  // The CJK characters too: the test fonts have no face for them, so they are
  // drawn as boxes, and the text still names them.
  const std::string text = squeeze(t::Run({"pdftotext", "-enc", "UTF-8", pdf, "-"}).Output);
  const std::string expected = squeeze(folium::WideToUtf8(doc.Text()));
  EXPECT_GT(expected.size(), 100u) << name;
  EXPECT_NE(text.find(expected), std::string::npos) << name << "\n" << expected << "\n" << text;
  return pdf;
}

// Bold and italic faces of the test fonts are in the file, and so is the
// fill colour of a coloured run.
void ExpectLooks(const std::string& pdf, const std::string& color) {
  const std::string fonts = t::Run({"pdffonts", pdf}).Output;
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Italic"), std::string::npos) << fonts;
  if (!color.empty()) {
    EXPECT_NE(t::QpdfNormalForm(pdf).find(color), std::string::npos) << color;
  }
}

// The horizontal middle of the page's text column (A4, 28 points of padding).
constexpr double kColumnMiddle = 595 / 2.0;
constexpr double kColumnRight = 595 - 28;

TEST(Producers, LibreOfficeWriter) {
  const TStyledDocument doc = LoadStyledText(kFixtures + "/libreoffice.rtf");
  const TParagraph* p = nullptr;
  const TRun* heading = FindRun(doc, u"Quarterly summary heading", &p);
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->Format.Style.Contains(TFontStyle::fsBold));
  EXPECT_EQ(p->Format.Alignment, TAlignment::Center);
  EXPECT_TRUE(FindRun(doc, u"italic middle section")->Format.Style.Contains(TFontStyle::fsItalic));
  EXPECT_EQ(FindRun(doc, u"crimson closing remark")->Format.Color, 0x0000FF);
  FindRun(doc, u"Right aligned", &p);
  EXPECT_EQ(p->Format.Alignment, TAlignment::Right);
  EXPECT_NE(FindRun(doc, u"caf\u00e9 prices rising to \u20ac4 with \u201cquoted\u201d"), nullptr);

  const std::string pdf = ExportAndCheckWords("libreoffice.rtf");
  ExpectLooks(pdf, " 1 0 0 rg");
  const std::vector<TWordBox> boxes = WordBoxes(pdf);
  const TWordBox* first = FindWord(boxes, "Quarterly");
  const TWordBox* last = FindWord(boxes, "heading");
  ASSERT_TRUE(first != nullptr && last != nullptr);
  EXPECT_NEAR((first->XMin + last->XMax) / 2, kColumnMiddle, 3);
  const TWordBox* line = FindWord(boxes, "line");
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->XMax, kColumnRight, 3);
}

TEST(Producers, Pandoc) {
  const TStyledDocument doc = LoadStyledText(kFixtures + "/pandoc.rtf");
  EXPECT_TRUE(FindRun(doc, u"Pandoc generated heading")->Format.Style.Contains(TFontStyle::fsBold));
  EXPECT_EQ(FindRun(doc, u"Pandoc generated heading")->Format.HalfPoints, 36);
  EXPECT_TRUE(FindRun(doc, u"italic middle section")->Format.Style.Contains(TFontStyle::fsItalic));
  EXPECT_TRUE(FindRun(doc, u"bold closing remark")->Format.Style.Contains(TFontStyle::fsBold));
  EXPECT_EQ(FindRun(doc, u"monospace")->Format.Family, u"Courier");
  const TParagraph* p = nullptr;
  FindRun(doc, u"quoted paragraph with caf\u00e9 and \u20ac", &p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Format.LeftIndent, 720);
  ExpectLooks(ExportAndCheckWords("pandoc.rtf"), "");
}

TEST(Producers, HandWrittenWithUnicodeCodePageAndNestedGroups) {
  const TStyledDocument doc = LoadStyledText(kFixtures + "/handwritten.rtf");
  ASSERT_EQ(doc.Paragraphs.size(), 3u);
  EXPECT_EQ(doc.Paragraphs[0].Text(), u"Handwritten nested green deeply grouped words heading");
  const TRun* deeply = FindRun(doc, u"deeply");
  EXPECT_EQ(deeply->Format.Style, TFontStyle::fsBold | TFontStyle::fsItalic | TFontStyle::fsUnderline);
  EXPECT_EQ(deeply->Format.Color, 0x008000);
  EXPECT_EQ(deeply->Format.Family, u"Arial");
  EXPECT_EQ(FindRun(doc, u"heading")->Format.Style, TFontStyle::fsBold);
  EXPECT_EQ(doc.Paragraphs[1].Text(),
            u"Na\u00efve caf\u00e9 \u201csmart quotes\u201d \u2013 ellipsis\u2026 and \u20ac\u00a0euro, \u0393amma "
            u"plus \u65e5\u672c Japanese.");
  EXPECT_EQ(doc.Paragraphs[1].Format.Alignment, TAlignment::Justify);
  EXPECT_EQ(doc.Paragraphs[1].Format.FirstIndent, 360);
  EXPECT_EQ(doc.Paragraphs[2].Format.Alignment, TAlignment::Right);

  const std::string pdf = ExportAndCheckWords("handwritten.rtf");
  ExpectLooks(pdf, " 0 0.502 0 rg");
  const std::vector<TWordBox> boxes = WordBoxes(pdf);
  const TWordBox* finale = FindWord(boxes, "finale");
  ASSERT_NE(finale, nullptr);
  EXPECT_NEAR(finale->XMax, kColumnRight, 3);
}

// What the writer writes, read by pandoc: the same words in the same runs.
TEST(Producers, PandocReadsWhatTheWriterWrites) {
  const std::string path = t::ScratchFile("ours.rtf");
  SaveStyledText(LoadStyledText(kFixtures + "/handwritten.rtf"), path);
  const std::string html = t::Run({"pandoc", "--wrap=none", "-f", "rtf", "-t", "html", path}).Output;
  for (const char* expected : {"<p><strong>Handwritten <em>nested </em><em>green </em><em><u>deeply</u></em>", "Naïve café “smart quotes” – ellipsis… and €",
                               "Γamma plus 日本 Japanese.", "<strong>bold</strong>"})
    EXPECT_NE(html.find(expected), std::string::npos) << expected << "\n" << html;
}

// What the writer writes, read by LibreOffice Writer and saved as a flat
// OpenDocument file: bold, italic, underline, colour and alignment survive.
TEST(Producers, LibreOfficeReadsWhatTheWriterWrites) {
  const std::string dir = t::ScratchDir();
  SaveStyledText(LoadStyledText(kFixtures + "/handwritten.rtf"), dir + "/ours.rtf");
  const t::TRun run = t::Run({"soffice", "-env:UserInstallation=file://" + dir + "/profile", "--headless",
                              "--convert-to", "fodt", "--outdir", dir, dir + "/ours.rtf"});
  const std::string xml = t::ReadFile(dir + "/ours.fodt");
  ASSERT_FALSE(xml.empty()) << run.Output;
  for (const char* expected : {">Handwritten <", ">deeply<", "Naïve café “smart quotes” – ellipsis… and €",
                               "Γamma plus 日本 Japanese.", "fo:font-weight=\"bold\"", "fo:font-style=\"italic\"",
                               "style:text-underline-style=\"solid\"", "fo:color=\"#008000\"",
                               "fo:color=\"#0000ff\"", "fo:text-align=\"center\"", "fo:text-align=\"end\"",
                               "fo:text-align=\"justify\"", "fo:text-indent=\"0.25in\""})
    EXPECT_NE(xml.find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace styledtext

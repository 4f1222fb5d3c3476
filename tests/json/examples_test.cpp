// The documented examples of the JSON format, rendered by the folium command
// and judged by qpdf, poppler and pikepdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace folium {
namespace {

const std::string kExamples = std::string(FOLIUM_DOCS_DIR) + "/json-examples";

struct TExample {
  const char* password;                // opens the file ("" when unprotected)
  std::vector<const char*> phrases;    // found by pdftotext
};

// Every example in docs/json-examples, with text it must show.
const std::map<std::string, TExample> kExpected = {
    {"hello", {"", {"Hello from a JSON description."}}},
    {"page-letter-landscape", {"", {"This page is US Letter turned on its side"}}},
    {"page-custom", {"", {"A postcard of 148 x 105 mm"}}},
    {"fonts-reference", {"", {"The default, \"embed\", puts a subset"}}},
    {"styles", {"", {"Styles and paragraphs", "weight, its slant,", "Right-aligned text.", "return 0;"}}},
    {"header-footer", {"", {"Header and footer example", "Page 1 of 3", "Page 3 of 3", "This is page 2 of the document."}}},
    {"tables", {"", {"Kind", "The simplest cell: one", "inner", "Row 50", "Carried over"}}},
    {"images", {"", {"Pictures", "like a word, standing on the bottom of the line."}}},
    {"links", {"", {"Introduction ... page 2", "Details ... page 3", "A detail further down ... page 3"}}},
    {"security", {"reader", {"This file opens with the user password"}}},
    {"security-aes", {"читатель", {"This file is encrypted with AES-256"}}},
    {"typography", {"", {"Line height, strike-out and borders", "The price was 49.00 39.00 (see page 1, the offer).",
                         "No line on the left", "Page 1/1 (typography)"}}},
    {"barcodes", {"", {"A QR code 90 points square", "Tea, green, 100 g", "Coffee, 250 g"}}},
    {"hyphenation", {"", {"Hyphenated columns", "Without hyphenation, a"}}},
    {"bidi", {"", {"Right-to-left paragraphs", "Forced left to right:", "\u05de\u05d5\u05e6\u05e8", "7.20 \u20ac"}}},
    {"watermark", {"", {"A watermark on every page", "Second page", "Page 2 of 2"}}},
    {"archival", {"", {"Quarterly readings", "inside it as readings.csv", "Q4"}}},
    {"tagged", {"", {"An accessible report", "Barrierefreiheit", "Q4", "More at example.org."}}},
    {"csv-table", {"", {"Places, read from rows.csv", "Rowan Field 41,500.2 2,731,217", "Larch Vale 80,405.9 3,440,348",
                        "Page 5 of 5"}}},
    {"spans", {"", {"Joined cells", "Keynote for both rooms", "Line 3 of group 18"}}},
    {"relative-widths", {"", {"Relative widths and position", "two shares", "40% of the width, at the right"}}},
    {"keeps", {"", {"Breaks and keeps", "A table that leaves no row alone", "After a page break", "Page 4 of 4"}}},
    {"picture-fit", {"", {"Pictures that fit", "The text after it continues on the next page."}}},
    {"lists", {"", {"Bulleted and numbered lists", "3. Third step, with a nested list of its own:", "c. option c",
                    "VIII. Eight", "XI. Eleven", "Cell three Cell four"}}},
    {"contents-leaders", {"", {"Contents", "Getting started", "Only space 4"}}},
    {"sections", {"", {"Quarterly report: cover page", "Figures by region (landscape)", "Back to portrait", "Page 3 of 3"}}},
    {"report", {"", {"Folium report", "1. Getting started ... page 2", "4. Pictures and links ... page 9",
                     "Article number 120 of the catalogue", "Page 9 of 9",
                     "first chapter on page 2."}}},
};

std::string Render(const std::string& name) {
  const std::string pdf = test::ScratchFile(name + ".pdf");
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", kExamples + "/" + name + ".json", "-o", pdf});
  EXPECT_EQ(run.ExitCode, 0) << name << ": " << run.Output;
  return pdf;
}

std::string PageText(const std::string& pdf, int page, const std::string& password = "") {
  std::vector<std::string> argv{"pdftotext", "-layout"};
  if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
  if (page > 0) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  argv.insert(argv.end(), {pdf, "-"});
  return test::Run(argv).Output;
}

TEST(FoliumExamples, EveryExampleRendersToACheckedFileWithItsText) {
  std::set<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().stem().string();
    seen.insert(name);
    const auto expected = kExpected.find(name);
    ASSERT_NE(expected, kExpected.end()) << name << ".json has no entry in this test";
    const std::string pdf = Render(name);
    test::ExpectQpdfCheck(pdf, expected->second.password);
    // pdftotext -layout keeps a line's words on one line; collapse runs of spaces.
    const std::string text =
        std::regex_replace(PageText(pdf, 0, expected->second.password), std::regex(" {2,}"), " ");
    for (const char* phrase : expected->second.phrases)
      EXPECT_NE(text.find(phrase), std::string::npos) << name << ": no \"" << phrase << "\" in\n" << text;
  }
  EXPECT_EQ(seen.size(), kExpected.size());
}

TEST(FoliumExamples, ProtectedExampleOpensWithEitherPasswordOnly) {
  const std::string pdf = Render("security");
  test::ExpectQpdfCheck(pdf, "reader");
  test::ExpectQpdfCheck(pdf, "author");
  EXPECT_NE(test::Run({"qpdf", "--check", "--password=wrong", pdf}).ExitCode, 0);
  const std::string encryption = test::Run({"qpdf", "--show-encryption", "--password=reader", pdf}).Output;
  EXPECT_NE(encryption.find("print low resolution: allowed"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("extract for any purpose: allowed"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("modify other: not allowed"), std::string::npos) << encryption;
}

// AES-256 takes passwords of any characters: each opens the file, with its
// own permissions.
TEST(FoliumExamples, AesExampleOpensWithEitherPasswordOnly) {
  const std::string pdf = Render("security-aes");
  test::ExpectQpdfCheck(pdf, "συγγραφέας");
  EXPECT_NE(test::Run({"qpdf", "--check", "--password=reader", pdf}).ExitCode, 0);
  const std::string encryption = test::Run({"qpdf", "--show-encryption", "--password=читатель", pdf}).Output;
  EXPECT_NE(encryption.find("R = 6"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("Supplied password is user password"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("print high resolution: allowed"), std::string::npos) << encryption;
  EXPECT_NE(encryption.find("extract for any purpose: not allowed"), std::string::npos) << encryption;
  EXPECT_EQ(test::PdfInfoField(pdf, "Title", "читатель"), "Защищённый документ");
}

using test::TWordBox;
using test::WordBoxes;

// The tops of the lines from the word first to the word last, in order.
std::vector<double> LineTops(const std::vector<TWordBox>& boxes, const std::string& first, const std::string& last) {
  std::vector<double> tops;
  bool inside = false;
  for (const TWordBox& box : boxes) {
    inside = inside || box.Text == first;
    if (!inside) continue;
    if (tops.empty() || std::abs(box.YMin - tops.back()) > 0.1) tops.push_back(box.YMin);
    if (box.Text == last) break;
  }
  return tops;
}

// The typography example: a paragraph with "line_height" has lines exactly
// that far apart (the one before it, without, has closer lines), struck-out
// runs have a line through their words, the grid has its colour and a cell
// its own thicker edge, and the Unicode title reaches the information and the
// bookmark.
TEST(FoliumExamples, TypographyReachesThePage) {
  const std::string pdf = Render("typography");
  const std::vector<TWordBox> boxes = WordBoxes(pdf, 1);
  const std::vector<double> loose = LineTops(boxes, "22:", "corrections.");
  ASSERT_EQ(loose.size(), 3u);
  for (size_t i = 1; i < loose.size(); ++i) EXPECT_NEAR(loose[i] - loose[i - 1], 22.0, 0.5) << i;
  const std::vector<double> natural = LineTops(boxes, "natural", "differs.");
  ASSERT_EQ(natural.size(), 3u);
  EXPECT_LT(natural[2] - natural[1], 20.0);

  const std::string qdf = test::QpdfNormalForm(pdf);
  // Struck-out words: a horizontal line across each, between its top and bottom.
  static const std::regex stroke(R"(([\d.]+) ([\d.]+) m ([\d.]+) \2 l S)");
  for (const char* struck : {"49.00", "offer)."}) {
    const auto word = std::find_if(boxes.begin(), boxes.end(), [&](const TWordBox& b) { return b.Text == struck; });
    ASSERT_NE(word, boxes.end()) << struck;
    bool crossed = false;
    for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), stroke); it != std::sregex_iterator(); ++it) {
      const double x0 = std::stod((*it)[1]), y = std::stod((*it)[2]), x1 = std::stod((*it)[3]);
      crossed = crossed || (x0 <= word->XMin + 1 && x1 >= word->XMin + 20 && y > word->YMin + 2 && y < word->YMax - 2);
    }
    EXPECT_TRUE(crossed) << struck;
  }
  EXPECT_NE(qdf.find("0.184 0.333 0.592 RG"), std::string::npos);  // "#2f5597"
  EXPECT_NE(qdf.find(" 3 w "), std::string::npos);

  EXPECT_EQ(test::PdfInfoField(pdf, "Title"), "Typographie — Τυπογραφία — 排版");
  const std::string outline = test::Run({"qpdf", "--json", "--json-key=outlines", pdf}).Output;
  EXPECT_NE(outline.find("\"title\": \"Typographie — Τυπογραφία — 排版\""), std::string::npos) << outline;
}

// The first description of the format's page, taken from the page and
// rendered beside the picture it names.
TEST(FoliumExamples, FirstDescriptionOfTheFormatPageRunsAsWritten) {
  const std::string page = test::ReadFile(std::string(FOLIUM_DOCS_DIR) + "/json-format.md");
  const size_t start = page.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = page.find("```", start + 8);
  ASSERT_NE(end, std::string::npos);
  const std::string dir = test::ScratchDir();
  test::WriteFile(dir + "/first.json", page.substr(start + 8, end - start - 8));
  std::filesystem::copy_file(kExamples + "/photo.jpg", dir + "/photo.jpg",
                             std::filesystem::copy_options::overwrite_existing);
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/first.json", "-o", dir + "/first.pdf", "--strict"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  test::ExpectQpdfCheck(dir + "/first.pdf");
  const std::string text = std::regex_replace(PageText(dir + "/first.pdf", 1), std::regex(" {2,}"), " ");
  for (const char* phrase : {"Results", "Revenue grew. See our site", "Widgets 1 200.00", "Page 1 of 1"})
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase << "\n" << text;
  const test::TRun schema = test::Run({"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/json/validate.py",
                                       std::string(FOLIUM_DOCS_DIR) + "/folium-document.schema.json", dir + "/first.json"});
  EXPECT_EQ(schema.ExitCode, 0) << schema.Output;
}

TEST(FoliumExamples, FontsAreEmbeddedOrReferencedAsAsked) {
  const std::string embedded = test::Run({"pdffonts", Render("hello")}).Output;
  EXPECT_NE(embedded.find("+LiberationSans"), std::string::npos) << embedded;
  EXPECT_NE(embedded.find(" yes yes "), std::string::npos) << embedded;
  const std::string referenced = test::Run({"pdffonts", Render("fonts-reference")}).Output;
  EXPECT_EQ(referenced.find(" yes yes "), std::string::npos) << referenced;
}

TEST(FoliumExamples, PageSettingsReachTheFile) {
  const std::string letter = test::Run({"pdfinfo", Render("page-letter-landscape")}).Output;
  EXPECT_NE(letter.find("Page size:       790 x 612 pts"), std::string::npos) << letter;
  for (const char* info : {"Title:           A landscape Letter page", "Author:          Folium developers",
                           "Subject:         Named page sizes", "Keywords:        folium, json, page",
                           "Creator:         folium render", "Producer:        Folium Suite 2.0.0.0"})
    EXPECT_NE(letter.find(info), std::string::npos) << info << "\n" << letter;
  const std::string postcard = test::Run({"pdfinfo", Render("page-custom")}).Output;
  EXPECT_NE(postcard.find("Page size:       419 x 297 pts"), std::string::npos) << postcard;
}

// The example that reproduces the report program's document: contents lines
// with the chapters' pages, bookmarks to the chapter headings, a long table
// whose header row repeats on every page it covers, a picture and an address.
TEST(FoliumExamples, ReportExampleMatchesTheReportProgramsDocument) {
  const std::string pdf = Render("report");
  const test::TRun destinations =
      test::Run({"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/component/check_destinations.py", pdf});
  ASSERT_EQ(destinations.ExitCode, 0) << destinations.Output;
  const char* titles[] = {"Getting started", "Measuring text", "Tables across pages", "Pictures and links"};
  std::vector<int> chapterPages;
  for (const char* title : titles) {
    const std::regex line(std::string("outline 0 ") + title + " -> page (\\d+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(destinations.Output, m, line)) << title << "\n" << destinations.Output;
    chapterPages.push_back(std::stoi(m[1]));
  }
  EXPECT_EQ(chapterPages, (std::vector<int>{2, 3, 4, 9}));
  const std::string contents = std::regex_replace(PageText(pdf, 1), std::regex(" {2,}"), " ");
  for (size_t c = 0; c < 4; ++c) {
    const std::string line = std::to_string(c + 1) + ". " + titles[c] + " ... page " + std::to_string(chapterPages[c]);
    EXPECT_NE(contents.find(line), std::string::npos) << line << "\n" << contents;
    EXPECT_NE(destinations.Output.find("link page 1 -> page " + std::to_string(chapterPages[c])), std::string::npos);
    const std::string heading = PageText(pdf, chapterPages[c]);
    EXPECT_NE(heading.find(std::to_string(c + 1) + ". " + titles[c]), std::string::npos) << heading;
  }
  EXPECT_NE(destinations.Output.find("link page 9 -> uri https://example.org/folium"), std::string::npos);
  // The table runs from page 4 to page 8, its header row on top of each.
  const std::regex header("No\\. +Item +Quantity +Price");
  for (int page = 4; page <= 8; ++page) {
    const std::string text = PageText(pdf, page);
    EXPECT_TRUE(std::regex_search(text, header)) << "page " << page << "\n" << text;
    EXPECT_NE(text.find("Folium report sample"), std::string::npos);
    EXPECT_NE(text.find("Page " + std::to_string(page) + " of 9"), std::string::npos);
  }
  // The picture is on the last page.
  const std::string images = test::Run({"pdfimages", "-list", pdf}).Output;
  EXPECT_NE(images.find("\n   9     0 image      64    48"), std::string::npos) << images;
}

// Every barcode reads back from the rendered page with its exact value, the
// 12-digit EAN-13 with its check digit added.
TEST(FoliumExamples, BarcodesDecodeToTheirValues) {
  const std::string pdf = Render("barcodes");
  const std::string png = test::ScratchFile("barcodes-page");
  ASSERT_EQ(test::Run({"pdftoppm", "-r", "200", "-png", "-f", "1", "-l", "1", pdf, png}).ExitCode, 0);
  const test::TRun read = test::Run({"sh", "-c", "zbarimg -q --raw " + png + "-1.png 2>/dev/null | sort"});
  EXPECT_EQ(read.Output, "4006381333931\n5901234123457\nORDER-1042\nhttps://example.com/order/1042\n");
}

// The watermark, turned and translucent, is on both pages: read in the order
// drawn, its letters come first, one a line.
TEST(FoliumExamples, WatermarkOnEveryPage) {
  const std::string pdf = Render("watermark");
  const std::string qdf = test::QpdfNormalForm(pdf);
  EXPECT_NE(qdf.find("/ca 0.2"), std::string::npos);
  for (int page = 1; page <= 2; ++page) {
    std::string text = test::Run({"pdftotext", "-raw", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).Output;
    EXPECT_EQ(text.substr(0, 10), "D\nR\nA\nF\nT\n") << "page " << page << ": " << text;
  }
}

const TWordBox& Word(const std::vector<TWordBox>& boxes, const std::string& text, size_t nth = 0) {
  for (const TWordBox& box : boxes)
    if (box.Text == text && nth-- == 0) return box;
  throw std::runtime_error("no word \"" + text + "\"");
}

// The lists example: every line of an item starts at one left edge, the
// markers end short of it, inside the hanging indent; a nested list does the
// same one indent further in, and the third level once more.
TEST(FoliumExamples, ListTextsShareOneLeftEdgeWithTheirMarkersInTheIndent) {
  const std::string pdf = Render("lists");
  const std::vector<TWordBox> boxes = WordBoxes(pdf, 1);
  const double margin = Word(boxes, "Bulleted").XMin;
  struct TLevel {
    std::vector<std::pair<std::string, size_t>> Lines;    // first words of the lines, with their occurrence
    std::vector<std::pair<std::string, size_t>> Markers;  // the markers, with their occurrence
  };
  const TLevel levels[] = {
      {{{"Bullets", 0}, {"An", 0}, {"hanging", 0}, {"An", 1}}, {{"\u2022", 0}, {"\u2022", 1}, {"\u2022", 2}}},
      {{{"First", 0}, {"Second", 0}, {"Third", 0}}, {{"1.", 0}, {"2.", 0}, {"3.", 0}}},
      {{{"option", 0}, {"option", 1}, {"option", 2}}, {{"a.", 0}, {"b.", 0}, {"c.", 0}}},
  };
  double outside = margin;  // the left edge of the level around
  std::vector<double> indents;
  for (const TLevel& level : levels) {
    const double edge = Word(boxes, level.Lines[0].first, level.Lines[0].second).XMin;
    for (const auto& [text, nth] : level.Lines) EXPECT_NEAR(Word(boxes, text, nth).XMin, edge, 0.5) << text;
    const double markerEnd = Word(boxes, level.Markers[0].first, level.Markers[0].second).XMax;
    for (const auto& [text, nth] : level.Markers) {
      const TWordBox& marker = Word(boxes, text, nth);
      EXPECT_GE(marker.XMin, outside - 0.5) << text;
      EXPECT_LT(marker.XMax, edge) << text;
      EXPECT_NEAR(marker.XMax, markerEnd, 0.5) << text;  // right-aligned
    }
    indents.push_back(edge - outside);
    outside = edge;
  }
  EXPECT_GT(indents[0], 5.0);
  EXPECT_NEAR(indents[1], indents[0], 0.5);
  EXPECT_NEAR(indents[2], indents[0], 0.5);
}

// The contents example: on each line with dots the page number ends at the
// right edge (that of the right-aligned heading "Page"), and the dots, evenly
// spaced, fill the gap from the title to the number.
TEST(FoliumExamples, LeaderLinesEndWithTheirPageNumberAtTheRightEdge) {
  const std::string pdf = Render("contents-leaders");
  const std::vector<TWordBox> boxes = WordBoxes(pdf, 1);
  const double right = Word(boxes, "Page").XMax;
  int lines = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].Text != ".") continue;
    // A run of dots: the title's last word before it, the number after it.
    size_t end = i;
    while (end < boxes.size() && boxes[end].Text == ".") ++end;
    ASSERT_GT(i, 0u);
    ASSERT_LT(end, boxes.size());
    const TWordBox& title = boxes[i - 1];
    const TWordBox& number = boxes[end];
    const double pitch = boxes[i + 1].XMin - boxes[i].XMin;
    ++lines;
    EXPECT_NEAR(number.XMax, right, 0.5) << title.Text;
    EXPECT_NEAR(number.YMax, boxes[i].YMax, 0.5) << title.Text;
    EXPECT_GT(end - i, 20u) << title.Text;
    for (size_t k = i + 1; k < end; ++k) EXPECT_NEAR(boxes[k].XMin - boxes[k - 1].XMin, pitch, 0.05) << title.Text;
    EXPECT_GT(boxes[i].XMin, title.XMax);
    EXPECT_LT(boxes[i].XMin - title.XMax, 2 * pitch) << title.Text;
    EXPECT_GT(number.XMin, boxes[end - 1].XMax);
    EXPECT_LT(number.XMin - boxes[end - 1].XMax, 2 * pitch) << title.Text;
    i = end;
  }
  EXPECT_EQ(lines, 3);
}

// Letter spacing widens a word by the spacing between each two of its
// glyphs, and the line's words after it move on accordingly.
TEST(FoliumExamples, LetterSpacingWidensAWordByItsSpacings) {
  const std::string dir = test::ScratchDir();
  test::WriteFile(dir + "/spaced.json", R"({"sections": [[
    {"paragraph": ["Plain ", {"text": "Letters"}, " end"]},
    {"paragraph": ["Plain ", {"text": "Letters", "letter_spacing": 2.5}, " end"]},
    {"paragraph": ["Plain ", {"text": "Letters", "letter_spacing": -0.5}, " end"]}
  ]]})");
  const std::string pdf = dir + "/spaced.pdf";
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/spaced.json", "-o", pdf});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  test::ExpectQpdfCheck(pdf);
  const std::vector<TWordBox> boxes = WordBoxes(pdf, 1);
  // The extent of each line's middle word, which a spaced word may be cut
  // into pieces of: from the end of "Plain" to the start of "end".
  std::vector<double> widths;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].Text != "Plain") continue;
    size_t last = i + 1;
    while (last + 1 < boxes.size() && boxes[last + 1].Text != "end") ++last;
    ASSERT_LT(last + 1, boxes.size());
    widths.push_back(boxes[last].XMax - boxes[i + 1].XMin);
  }
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_NEAR(widths[1] - widths[0], 6 * 2.5, 0.5);
  EXPECT_NEAR(widths[2] - widths[0], 6 * -0.5, 0.5);
  const std::string qdf = test::QpdfNormalForm(pdf);
  EXPECT_NE(qdf.find(" 2.5 Tc"), std::string::npos);
  EXPECT_NE(qdf.find(" -0.5 Tc"), std::string::npos);
}

TEST(FoliumExamples, ExamplesFollowTheSchema) {
  std::vector<std::string> argv{"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/json/validate.py",
                                std::string(FOLIUM_DOCS_DIR) + "/folium-document.schema.json"};
  for (const auto& entry : std::filesystem::directory_iterator(kExamples))
    if (entry.path().extension() == ".json") argv.push_back(entry.path().string());
  const test::TRun run = test::Run(argv);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
}

TEST(FoliumCommand, ReadsStandardInputAndWritesStandardOutput) {
  const std::string dir = test::ScratchDir();
  const std::string pdf = dir + "/piped.pdf";
  const test::TRun run = test::Run(
      {"sh", "-c", std::string(FOLIUM_COMMAND) + " render - -o - < " + kExamples + "/hello.json > " + pdf});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  test::ExpectQpdfCheck(pdf);
  EXPECT_NE(PageText(pdf, 1).find("Hello from a JSON description."), std::string::npos);
  // From standard input, pictures are taken from the current folder: there is none here.
  const test::TRun refused = test::Run(
      {"sh", "-c", "cd " + dir + " && " + FOLIUM_COMMAND + " render - -o out.pdf < " + kExamples + "/images.json"});
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_NE(refused.Output.find("folium: <stdin>: /sections/0/2/image: cannot read the picture \"photo.jpg\""),
            std::string::npos) << refused.Output;
}

TEST(FoliumCommand, HelpAndVersion) {
  const test::TRun help = test::Run({FOLIUM_COMMAND, "--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Output.find("usage: folium render DOC.json -o OUT.pdf"), std::string::npos) << help.Output;
  // Both help texts point to where the format's description is installed.
  const std::string installedFormat = std::string(FOLIUM_INSTALLED_DOCS_DIR) + "/json-format.md";
  EXPECT_NE(help.Output.find(installedFormat), std::string::npos) << help.Output;
  const test::TRun render = test::Run({FOLIUM_COMMAND, "render", "--help"});
  EXPECT_EQ(render.ExitCode, 0);
  for (const char* says : {"standard input", "JSON pointer", "status 2", "@PAGE@", "header_rows", installedFormat.c_str()})
    EXPECT_NE(render.Output.find(says), std::string::npos) << says;
  const test::TRun version = test::Run({FOLIUM_COMMAND, "--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Output, "folium 2.0.0 (Folium Suite 2.0.0.0)\n");
}

// Renders a description written here; the file checked by qpdf.
std::string RenderText(const std::string& name, const std::string& json) {
  const std::string path = test::ScratchFile(name + ".json");
  test::WriteFile(path, json);
  const std::string pdf = test::ScratchFile(name + ".pdf");
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", path, "-o", pdf});
  EXPECT_EQ(run.ExitCode, 0) << name << ": " << run.Output;
  test::ExpectQpdfCheck(pdf);
  return pdf;
}

// Margins measure once from the paper's edge: the body's first line starts
// at the top margin, its text at the left margin, and the footer's last line
// ends at the bottom margin. Each is compared with the same page without
// margins of 1 mm, where the same words lie 2 points from the paper's edges,
// so the font's own measures drop out.
TEST(FoliumPageSetUp, MarginsMeasureFromThePapersEdge) {
  const auto describe = [](const std::string& margins) {
    return R"({"page": {"size": "A4", "margins": )" + margins + R"(},
      "footer": [{"paragraph": "Footone"}, {"paragraph": "Footlast"}],
      "sections": [[{"paragraph": "Bodyfirst line"}, {"paragraph": "Second line"}]]})";
  };
  const std::vector<TWordBox> edge = WordBoxes(RenderText("margins-1", describe("1")), 1);
  struct TCase {
    const char* margins;
    int left, top, bottom;  // millimetres
  };
  for (const TCase& c : {TCase{"10", 10, 10, 10}, TCase{"[25, 20, 15, 12]", 25, 20, 12}, TCase{"[5, 40, 5, 30]", 5, 40, 30}}) {
    SCOPED_TRACE(c.margins);
    const std::vector<TWordBox> boxes = WordBoxes(RenderText("margins", describe(c.margins)), 1);
    const auto points = [](int mm) { return mm * 720 / 254 - 2; };
    EXPECT_NEAR(Word(boxes, "Bodyfirst").YMin - Word(edge, "Bodyfirst").YMin, points(c.top), 0.5);
    EXPECT_NEAR(Word(boxes, "Bodyfirst").XMin - Word(edge, "Bodyfirst").XMin, points(c.left), 0.5);
    EXPECT_NEAR(Word(edge, "Footlast").YMax - Word(boxes, "Footlast").YMax, points(c.bottom), 0.5);
    // The footer keeps its order, the last line lowest.
    EXPECT_LT(Word(boxes, "Footone").YMin, Word(boxes, "Footlast").YMin);
  }
}

std::string PageSizes(const std::string& pdf) {
  const std::string info = test::Run({"pdfinfo", "-f", "1", "-l", "9", pdf}).Output;
  std::string sizes;
  static const std::regex size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it)
    sizes += std::string((*it)[1]) + "x" + std::string((*it)[2]) + " ";
  return sizes;
}

// A landscape section's pages are landscape, the pages around it portrait;
// the first page of the document and of a section show their first-page
// header and footer, and later pages the usual ones, also within one section.
TEST(FoliumPageSetUp, SectionPagesAndFirstPageBands) {
  std::string long_text;
  for (int i = 0; i < 90; ++i) long_text += R"({"paragraph": "Line )" + std::to_string(i) + R"("},)";
  long_text.pop_back();
  const std::string pdf = RenderText("page-setup", R"({"page": {"size": "A4", "margins": 20},
    "styles": {"default": {"size": 13}},
    "header": [{"paragraph": "Usualhead"}], "footer": [{"paragraph": "Usualfoot @PAGE@"}],
    "first_header": [{"paragraph": "Coverhead"}], "first_footer": [],
    "sections": [[)" + long_text + R"(],
      {"page": {"orientation": "landscape", "margins": 10}, "first_header": [{"paragraph": "Widehead"}],
       "blocks": [)" + long_text + R"(]},
      [{"paragraph": "Last section"}]]})");
  // 90 lines of 13-point text take two portrait pages and three landscape ones.
  EXPECT_EQ(PageSizes(pdf), "595x841 595x841 841x595 841x595 841x595 595x841 ");
  const std::vector<std::vector<const char*>> shows = {
      {"Coverhead"}, {"Usualhead", "Usualfoot"}, {"Widehead", "Usualfoot"},
      {"Usualhead", "Usualfoot"}, {"Usualhead", "Usualfoot"}, {"Usualhead", "Usualfoot"}};
  for (size_t page = 0; page < shows.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const std::vector<TWordBox> boxes = WordBoxes(pdf, static_cast<int>(page + 1));
    for (const char* band : {"Coverhead", "Usualhead", "Widehead", "Usualfoot"}) {
      const bool expected = std::find_if(shows[page].begin(), shows[page].end(), [&](const char* s) {
                              return std::string(s) == band;
                            }) != shows[page].end();
      const bool found = std::any_of(boxes.begin(), boxes.end(), [&](const TWordBox& b) { return b.Text == band; });
      EXPECT_EQ(found, expected) << band;
    }
  }
  // The landscape section's header spans its page: right-aligned text would
  // end near its right edge; its body starts at its own 10 mm margin.
  const std::vector<TWordBox> wide = WordBoxes(pdf, 4);
  const std::vector<TWordBox> tall = WordBoxes(pdf, 2);
  EXPECT_NEAR(Word(wide, "Usualhead").XMin, 28, 0.5);
  EXPECT_NEAR(Word(tall, "Usualhead").XMin, 56, 0.5);
}

}  // namespace
}  // namespace folium

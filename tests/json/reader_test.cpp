// The JSON reader against the document model it fills: what the PDF checks
// of the examples cannot see directly.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <folium/component/contents_item.h>
#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/platform/stream.h>

#include "json_document.h"
#include "support/test_support.h"

namespace folium {
namespace {

// The paragraph cells of a section (the rows of its paragraph table).
std::vector<TRenderCell*> Paragraphs(TRenderCell* section) {
  std::vector<TRenderCell*> cells;
  // A section without a table as its first atom gives an empty list, because the cast yields null.
  // Callers therefore assert the size before they index the result.
  auto* table = dynamic_cast<TRenderTable*>(section->Atoms().First());
  if (!table) return cells;
  // Each block of the description is a row with its content in cell 0, so index r here is the
  // block's place in the section's JSON array. The pointers are plain ones into the document, and
  // the TFolium must outlive their use.
  for (int32_t r = 0; r < table->GetRowCount(); ++r) cells.push_back(table->GetRow(r)->GetCell(0));
  return cells;
}

// ReadFile stands in for the disk and records each path it is asked for, so the list shows both
// how a path was resolved and how often it was read.
TEST(FoliumJsonReader, PicturePathsAreTakenFromTheBaseFolderAndReadOnce) {
  std::vector<std::string> read;
  json::TReadOptions options;
  options.BaseDir = "/descriptions";
  options.ReadFile = [&](const std::string& path) {
    read.push_back(path);
    // Whatever the path, the same real JPEG comes back, so the paths in the description need not
    // exist but the pictures can still be decoded.
    return test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/rgb.jpg");
  };
  TFolium folium;
  json::BuildDocument(R"({"sections": [[{"image": "logo.jpg"}, {"image": "/abs/photo.jpg", "width": 20},
                                        {"paragraph": [{"image": "logo.jpg", "height": 10}]},
                                        {"image": "sub/chart.jpg"}]]})",
                      folium, options);
  // Four pictures give three reads: the second "logo.jpg", inside a paragraph and with a height of
  // its own, reuses the first read. "/abs/photo.jpg" is absolute and does not get the base folder
  // in front.
  EXPECT_EQ(read, (std::vector<std::string>{"/descriptions/logo.jpg", "/abs/photo.jpg", "/descriptions/sub/chart.jpg"}));
}

// One description sets many keys to values unlike each other, and the model is then read back
// without rendering. Distinct numbers such as the margins 1, 2, 3, 4 make a swapped side or field
// show up.
TEST(FoliumJsonReader, SettingsReachTheModel) {
  TFolium folium;
  json::BuildDocument(R"({
    "info": {"title": "T", "keywords": "K"},
    "page": {"width": 100, "height": 150, "orientation": "landscape", "margins": [1, 2, 3, 4]},
    "fonts": "reference",
    "security": {"bits": 40, "user": "u", "owner": "o", "permissions": ["modify"]},
    "styles": {"default": {"family": "Courier New", "size": 12}},
    "sections": [[
      {"paragraph": "text", "indent": 7, "padding": {"top": 5}, "anchor": "here", "background": "#102030", "align": "right"},
      {"table": {"widths": [100, 50], "border": "none", "padding": 3, "header_rows": 1, "footer_rows": 1,
                 "rows": [{"background": "#ff0000", "cells": ["h"]}, [{"content": "b", "valign": "bottom"}, "c"], ["f", "g"]]}}
    ]],
    "outline": [{"title": "A", "anchor": "here", "children": [{"title": "B", "anchor": "HERE"}]}, {"title": "C", "anchor": "here"}]
  })",
                      folium);
  EXPECT_EQ(folium.GetPdfTitle(), u"T");
  EXPECT_EQ(folium.GetPdfKeywords(), u"K");
  // Landscape turns the 100 by 150 page on its side, so the width read back is 150 and the height
  // 100.
  EXPECT_EQ(folium.GetPageInfo().GetWidth(), 150);
  EXPECT_EQ(folium.GetPageInfo().GetHeight(), 100);
  // The margins array runs left, top, right, bottom: its first number is the left margin and its
  // fourth the bottom one.
  EXPECT_EQ(folium.GetPageInfo().GetMarginLeft(), 1);
  EXPECT_EQ(folium.GetPageInfo().GetMarginBottom(), 4);
  EXPECT_FALSE(folium.GetEmbeddedFonts());
  EXPECT_EQ(folium.GetSecurity(), sec40bit);
  EXPECT_EQ(folium.GetSecurityUserPassword(), u"u");
  // Only the permission listed is granted; the whole set is compared, so an extra one would fail
  // here.
  EXPECT_EQ(folium.GetSecurityOptions(), TFoliumSecurityOptions{secModify});

  const std::vector<TRenderCell*> blocks = Paragraphs(folium.GetDocument().GetSection(0));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->Indent, 7);
  // Padding given for one side leaves the other three at 0. TRect takes left, top, right, bottom,
  // which puts the 5 second.
  EXPECT_EQ(blocks[0]->Padding, (TRect{0, 5, 0, 0}));
  EXPECT_EQ(blocks[0]->LinkName, "here");
  // Colours are stored with red in the lowest byte, the reverse of how they are written: #102030
  // becomes 0x302010. A row's #ff0000 becomes 0x0000ff for the same reason.
  EXPECT_EQ(blocks[0]->BgColor, 0x302010);
  auto* sequence = dynamic_cast<TRenderSequence*>(blocks[0]->Atoms().First());
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetAlign(), rtaRight);

  auto* table = dynamic_cast<TRenderTable*>(blocks[1]->Atoms().First());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetColWidths(), (std::vector<int32_t>{100, 50}));
  // A border of "none" is stored as -1, which keeps it apart from a width.
  EXPECT_EQ(table->Border, -1);
  EXPECT_EQ(table->Padding, (TRect{3, 3, 3, 3}));
  EXPECT_TRUE(table->HasHeader);
  EXPECT_TRUE(table->HasFooter);
  // The header and footer rows are ordinary rows of the table and are counted with the one between
  // them; HasHeader and HasFooter only mark them.
  ASSERT_EQ(table->GetRowCount(), 3);
  EXPECT_EQ(table->GetRow(0)->BgColor, 0x0000ff);
  // GetCells takes the column first and then the row: (0, 1) is the cell "b" in the second row,
  // and (1, 0) below is the place beside "h" that the first row leaves out.
  EXPECT_EQ(table->GetCells(0, 1)->VerticalAlign, rvaBottom);
  EXPECT_TRUE(table->GetCells(1, 0)->Atoms().Empty());  // a row may leave cells out

  const TFoliumContentsItem& outline = folium.GetContents();
  ASSERT_EQ(outline.GetCounter(), 2);
  EXPECT_EQ(outline.GetItem(0)->Title, "A");
  ASSERT_EQ(outline.GetItem(0)->GetCounter(), 1);
  // The link keeps the outline's own spelling. The paragraph's anchor is written "here", and the
  // reader accepts the pair although the case differs.
  EXPECT_EQ(outline.GetItem(0)->GetItem(0)->Link, "HERE");
  EXPECT_EQ(outline.GetItem(1)->Title, "C");
}

// Runs are concatenated text: a run that starts inside a word continues the
// word the run before ended in, and the gaps are the runs' own spaces.
TEST(FoliumJsonReader, RunsContinueWords) {
  test::UseTestFonts();
  TFolium folium;
  json::BuildDocument(R"({"sections": [[{"paragraph": ["glued", {"text": ", comma", "bold": true},
                                                       " and ", {"text": "s", "italic": true}, "plit"]}]]})",
                      folium);
  const std::string path = test::ScratchFile("runs.pdf");
  folium.SetFileName(Utf8ToWide(path));
  folium.GenerateToFile();
  test::ExpectQpdfCheck(path, "");
  const test::TRun text = test::Run({"pdftotext", path, "-"});
  ASSERT_EQ(text.ExitCode, 0) << text.Output;
  // Only the first line of the output is compared. The style changes twice inside what must read
  // as one word: "glued" meets the bold ", comma", and the italic "s" meets "plit", without a
  // space appearing at either seam.
  EXPECT_EQ(text.Output.substr(0, text.Output.find('\n')), "glued, comma and split");
}

// The typography keys, 256-bit security and titles in any script reach the model.
TEST(FoliumJsonReader, TypographyAndUnicodeReachTheModel) {
  TFolium folium;
  json::BuildDocument(R"({
    "info": {"title": "Σχέδιο"},
    "security": {"bits": 256, "user": "пароль"},
    "styles": {"old": {"strike": true}},
    "sections": [[
      {"paragraph": "x", "line_height": 18, "anchor": "α"},
      {"table": {"widths": [100, 100], "border": 2, "border_color": "#102030",
                 "rows": [[{"content": "a", "border": {"left": "none", "bottom": 3}}, {"content": "b", "border": 1}], ["c"]]}},
      {"paragraph": "y", "anchor": "β"}
    ]],
    "outline": [{"title": "Глава α", "anchor": "α"}, {"title": "第二章", "anchor": "β"}]
  })",
                      folium);
  EXPECT_EQ(folium.GetPdfTitle(), u"Σχέδιο");
  EXPECT_EQ(folium.GetSecurity(), sec256bit);
  EXPECT_EQ(folium.GetSecurityUserPassword(), u"пароль");
  const std::vector<TRenderCell*> blocks = Paragraphs(folium.GetDocument().GetSection(0));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0]->LineHeight, 18);
  // A paragraph that gives no line_height holds 0, so 0 means that none was set.
  EXPECT_EQ(blocks[2]->LineHeight, 0);
  // Anchors outside Windows-1252 stay apart.
  EXPECT_NE(blocks[0]->LinkName, blocks[2]->LinkName);
  auto* table = dynamic_cast<TRenderTable*>(blocks[1]->Atoms().First());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Border, 2);
  EXPECT_EQ(table->BorderColor, 0x302010);
  const TRenderCell* a = table->GetRow(0)->GetCell(0);
  // The sides are listed left, top, right, bottom. "none" is -1, a side the cell does not mention
  // is -2, and a given width is stored as it is. The table's own border of 2 is not copied into
  // the cell, so code that reads these fields must handle both negative values.
  EXPECT_EQ((std::vector<int32_t>{a->BorderLeft, a->BorderTop, a->BorderRight, a->BorderBottom}),
            (std::vector<int32_t>{-1, -2, -2, 3}));
  const TRenderCell* b = table->GetRow(0)->GetCell(1);
  // A single number sets all four sides, while the cell "c" below names no border and has -2 on
  // its left side.
  EXPECT_EQ((std::vector<int32_t>{b->BorderLeft, b->BorderTop, b->BorderRight, b->BorderBottom}),
            (std::vector<int32_t>{1, 1, 1, 1}));
  const TRenderCell* c = table->GetRow(1)->GetCell(0);
  EXPECT_EQ(c->BorderLeft, -2);
  const TFoliumContentsItem& outline = folium.GetContents();
  ASSERT_EQ(outline.GetCounter(), 2);
  // These titles are read from WideTitle because they hold Greek, Cyrillic and Chinese letters.
  EXPECT_EQ(outline.GetItem(0)->WideTitle, u"Глава α");
  EXPECT_EQ(outline.GetItem(1)->WideTitle, u"第二章");
  // The link is compared with the paragraph's LinkName and not with "α" itself: what matters is
  // that an outline entry and its anchor end up with the same name, whatever form that name is
  // stored in.
  EXPECT_EQ(outline.GetItem(0)->Link, blocks[0]->LinkName);
  EXPECT_EQ(outline.GetItem(1)->Link, blocks[2]->LinkName);
}

// Page numbers are replaced wherever they stand in a text: alone, touched by
// punctuation on either side, two in one word, in a run of their own or in a
// table cell's text.
TEST(FoliumJsonReader, PageNumbersTouchedByPunctuationAreReplaced) {
  test::UseTestFonts();
  TFolium folium;
  // The second section starts a new page, which gives two pages and lets the footer be checked
  // with two different values of @PAGE@. The first paragraph splits its text into three runs so
  // that one placeholder is a whole run with punctuation only in its neighbours.
  json::BuildDocument(R"({
    "footer": [{"paragraph": "Page @PAGE@/@PAGES@ (@PAGE@) @PAGE@. x@PAGES@y @PAGE@@PAGES@ [@PAGE@]"}],
    "sections": [[{"paragraph": ["See (", "@PAGE@", "), or «@PAGE@»."]},
                  {"table": {"widths": [200], "rows": [["cell @PAGE@, end"]]}}],
                 [{"paragraph": "p.@PAGE@ of @PAGES@"}]]
  })",
                      folium);
  const std::string path = test::ScratchFile("page-numbers.pdf");
  folium.SetFileName(Utf8ToWide(path));
  folium.GenerateToFile();
  const test::TRun text = test::Run({"pdftotext", "-layout", path, "-"});
  ASSERT_EQ(text.ExitCode, 0) << text.Output;
  // Adjacent placeholders are replaced one by one with nothing between them: @PAGE@@PAGES@ gives
  // "12" on the first page and "22" on the second. In the same way x@PAGES@y gives "x2y" on both.
  for (const char* expected : {"See (1), or «1».", "cell 1, end", "Page 1/2 (1) 1. x2y 12 [1]", "p.2 of 2",
                               "Page 2/2 (2) 2. x2y 22 [2]"})
    EXPECT_NE(text.Output.find(expected), std::string::npos) << expected << "\n" << text.Output;
  // Searching for "@PAGE" without its closing sign finds a leftover of either placeholder, since
  // @PAGES@ begins the same way.
  EXPECT_EQ(text.Output.find("@PAGE"), std::string::npos) << text.Output;
}

// The document's, a paragraph's or a run's language chooses the hyphenation
// patterns; a paragraph can refuse hyphenation, and text in a language
// without patterns is left whole.
TEST(FoliumJsonReader, LanguagesHyphenate) {
  test::UseTestFonts();
  TFolium folium;
  json::BuildDocument(R"({"lang": "en-US", "sections": [[
      {"paragraph": "typesetting"},
      {"paragraph": "typesetting", "hyphenate": false},
      {"paragraph": "typesetting", "lang": "xx"},
      {"paragraph": ["typesetting ", {"text": "typesetting", "lang": "xx"}], "align": "justify"},
      {"paragraph": "typesetting", "align": "right"}]]})",
                      folium);
  EXPECT_EQ(folium.GetLanguage(), "en-US");
  // Returns the number of soft hyphens in each word of the paragraph's last atom. A word is a
  // chain of joined items, so its count is closed at the last item or when the next item is not
  // joined to the current one, and then starts again from 0.
  const auto softHyphens = [](TRenderCell* p) {
    std::vector<int> counts;
    auto* sequence = dynamic_cast<TRenderSequence*>(p->Atoms().Last());
    // Without a sequence the list stays empty. That equals none of the expected lists, so the
    // comparison fails instead of a null pointer being followed.
    if (sequence == nullptr) return counts;
    int count = 0;
    for (int32_t k = 0; k < sequence->Items().Count(); ++k) {
      TRenderAtom* item = sequence->Items()[k];
      if (item->IsSoftHyphen()) ++count;
      if (k + 1 == sequence->Items().Count() || !sequence->Items()[k + 1]->IsJoined()) {
        counts.push_back(count);
        count = 0;
      }
    }
    return counts;
  };
  const std::vector<TRenderCell*> paragraphs = Paragraphs(folium.GetDocument().GetSection(0));
  ASSERT_EQ(paragraphs.size(), 5u);
  // The skip stands after the checks that need no hyphenation patterns, so the language and the
  // number of paragraphs are still verified where the dictionary is absent.
  if (!std::filesystem::exists("/usr/share/hyphen/hyph_en_US.dic")) GTEST_SKIP() << "hyphen-en-us is not installed";
  EXPECT_EQ(softHyphens(paragraphs[0]), std::vector<int>{2});  // type-set-ting
  EXPECT_EQ(softHyphens(paragraphs[1]), std::vector<int>{0});
  EXPECT_EQ(softHyphens(paragraphs[2]), std::vector<int>{0});
  // The language is chosen run by run: the first word takes en-US from the document and gets its 2
  // break points, while the second is marked "xx", which has no patterns, and gets 0.
  EXPECT_EQ(softHyphens(paragraphs[3]), (std::vector<int>{2, 0}));
  EXPECT_EQ(softHyphens(paragraphs[4]), std::vector<int>{0});  // right-aligned text is not hyphenated
}

TEST(FoliumJsonReader, FeaturesTurnLigaturesAndKerningOff) {
  test::UseTestFonts();
  // One word with a ligature (fi) and a kerned pair (AV) in DejaVu Sans: a
  // ligature glyph makes its subset a symbolic font (pdffonts lists it as
  // WinAnsi, a font with an encoding as Custom); kerning moves glyphs inside
  // the word, which a TJ array does.
  struct TCase {
    // A piece of JSON put straight after the style's size, which is why it starts with a comma.
    // The empty one leaves the defaults in force.
    const char* Features;
    bool Ligature;
    bool Kerned;
  };
  // The three cases cover the defaults, the list form, where "-liga" turns off ligatures and
  // leaves kerning on, and the object form, which turns both off. The middle case shows that the
  // two features are independent.
  for (const TCase& c : {TCase{"", true, true}, TCase{R"(, "features": ["-liga"])", false, true},
                         TCase{R"(, "features": {"liga": false, "kern": false})", false, false}}) {
    SCOPED_TRACE(c.Features);
    TFolium folium;
    json::BuildDocument(std::string(R"({"styles": {"default": {"family": "DejaVu Sans", "size": 12)") + c.Features +
                            R"(}}, "sections": [[{"paragraph": "fiAVA"}]]})",
                        folium);
    const std::string path = test::ScratchFile("features.pdf");
    folium.SetFileName(Utf8ToWide(path));
    folium.GenerateToFile();
    test::ExpectQpdfCheck(path, "");
    const std::string fonts = test::Run({"pdffonts", path}).Output;
    EXPECT_NE(fonts.find(c.Ligature ? "WinAnsi" : "Custom"), std::string::npos) << fonts;
    const std::string qdf = test::QpdfNormalForm(path);
    EXPECT_EQ(qdf.find("]TJ") != std::string::npos, c.Kerned) << qdf.substr(qdf.find(" BT"), 200);
    // The text that can be copied out stays the same in every case: a ligature glyph must still
    // map back to the two letters "fi".
    EXPECT_EQ(test::Run({"pdftotext", path, "-"}).Output.substr(0, 5), "fiAVA");
  }
}

// A size is the size of the text drawn, in points: "size": 20 sets 20-point
// text, and the built-in style is 10 points.
TEST(FoliumJsonReader, SizesArePoints) {
  test::UseTestFonts();
  // The second description shows that a style without a size does not take that of "default":
  // "small" only asks for bold, so its text is drawn at the built-in 10 and not at 20. In the
  // third, the watermark comes first because it is drawn before the paragraph, at 72 when no size
  // is given.
  const struct {
    const char* Description;
    std::vector<std::string> Sizes;  // the text's sizes, in the order drawn
  } cases[] = {
      {R"({"sections": [[{"paragraph": "Ten"}]]})", {"10"}},
      {R"({"styles": {"default": {"size": 20}, "small": {"bold": true}},
           "sections": [[{"paragraph": ["Twenty ", {"text": "seven", "size": 7}]},
                         {"paragraph": "Ten", "style": "small"}]]})",
       {"20", "7", "10"}},
      {R"({"watermark": {"text": "DRAFT"}, "sections": [[{"paragraph": "x"}]]})", {"72", "10"}},
  };
  for (const auto& c : cases) {
    TFolium folium;
    json::BuildDocument(c.Description, folium);
    const std::string path = test::ScratchFile("sizes.pdf");
    folium.SetFileName(Utf8ToWide(path));
    folium.GenerateToFile();
    test::ExpectQpdfCheck(path, "");
    const std::string plain = test::ScratchFile("sizes-plain.pdf");
    // The qdf form has its content streams uncompressed, so that the font operators can be found
    // by searching the file's text.
    ASSERT_EQ(test::Run({"qpdf", "--qdf", "--object-streams=disable", path, plain}).ExitCode, 0);
    const std::string content = test::ReadFile(plain);
    std::vector<std::string> sizes;
    // The pattern accepts whole numbers only. A size written with a fraction would not match,
    // would be missing from the list and so would fail the comparison.
    const std::regex setFont("/F\\d+ (\\d+) Tf");
    for (std::sregex_iterator it(content.begin(), content.end(), setFont), end; it != end; ++it)
      sizes.push_back((*it)[1]);
    EXPECT_EQ(sizes, c.Sizes) << c.Description;
  }
}

// The page is 20 mm wide with no margins, which leaves less room than the picture's 64 points and
// forces the last one to shrink.
TEST(FoliumJsonReader, PicturesKeepTheirProportionsAndShrinkToTheSpace) {
  json::TReadOptions options;
  // 64 x 48 pixels.
  options.ReadFile = [](const std::string&) {
    return test::ReadFile(std::string(FOLIUM_TEST_SOURCE_DIR) + "/../docs/json-examples/photo.jpg");
  };
  TFolium folium;
  json::BuildDocument(R"({"page": {"width": 20, "height": 100, "margins": 0},
                          "sections": [[{"image": "p", "width": 32}, {"image": "p", "height": 12},
                                        {"image": "p", "width": 10, "height": 70}, {"image": "p"}]]})",
                      folium, options);
  // Width 32 gives a height of 32 * 48 / 64 = 24, and height 12 gives a width of 12 * 64 / 48 =
  // 16. With both given, 10 by 70 is taken as it stands, proportions or not. With neither, 64 by
  // 48 is cut to the width of 56, and the height follows: 56 * 48 / 64 = 42.
  struct {
    int32_t width, height;
  } const expected[] = {{32, 24}, {16, 12}, {10, 70}, {56, 42}};  // the page is 56 points wide
  const std::vector<TRenderCell*> blocks = Paragraphs(folium.GetDocument().GetSection(0));
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // A picture that is a block of its own is held in a sequence, as a paragraph's text is, so the
    // image is reached through the sequence's first item.
    auto* sequence = dynamic_cast<TRenderSequence*>(blocks[i]->Atoms().First());
    ASSERT_NE(sequence, nullptr);
    auto* image = dynamic_cast<TRenderImage*>(sequence->Items().First());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), expected[i].width) << i;
    EXPECT_EQ(image->GetHeight(), expected[i].height) << i;
  }
}

// The description's errors say what kind they are; a picture's own error
// keeps its kind. The messages are those the command prints (bad_input_test).
TEST(FoliumJsonReader, ErrorsCarryTheirKind) {
  const std::string dir = test::ScratchDir();
  const struct {
    const char* Name;
    std::string Json;
    std::string Picture;  // what the picture reader returns; "" reads from dir
    TErrorCode Code;
  } cases[] = {
      {"unknown key", R"({"colour": "#ff0000"})", "", TErrorCode::kMalformedInput},
      {"wrong type", R"({"info": {"title": 5}})", "", TErrorCode::kMalformedInput},
      {"number too large", R"({"styles": {"h1": {"size": 1e400}}})", "", TErrorCode::kLimitExceeded},
      {"columns too wide", R"({"sections": [[{"table": {"widths": [400, 400], "rows": []}}]]})", "",
       TErrorCode::kDoesNotFit},
      {"missing picture", R"({"sections": [[{"image": "missing.png"}]]})", "", TErrorCode::kFileError},
      {"picture is a folder", R"({"sections": [[{"image": "."}]]})", "", TErrorCode::kFileError},
      {"damaged picture", R"({"sections": [[{"image": "p.bmp"}]]})", "BMgarbage", TErrorCode::kMalformedInput},
      {"GIF picture", R"({"sections": [[{"image": "p.gif"}]]})", "GIF89a\x01\x00\x01\x00", TErrorCode::kUnsupported},
  };
  for (const auto& c : cases) {
    json::TReadOptions options;
    options.BaseDir = dir;
    // With no picture text the reader is left unset, and the names are looked up in the scratch
    // folder. That is how the missing file and the folder "." produce real file errors.
    if (!c.Picture.empty()) options.ReadFile = [&c](const std::string&) { return c.Picture; };
    TFolium folium;
    try {
      json::BuildDocument(c.Json, folium, options);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const json::EJsonError& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
    }
  }
}

// "rows_csv": the file is resolved as pictures are and opened when the
// description is read, its header becomes the table's first row at once, and
// its other records become rows only as the table is laid out. Faults of the
// description show when it is read; faults of records when they are reached,
// naming the file and line.
TEST(FoliumJsonReader, TableRowsComeFromACsvFileAsTheTableIsLaidOut) {
  // The argument is spliced into the table object after its widths and may hold several keys; one
  // case below adds "rows" and "header_rows". The two widths fix the table at two columns.
  const auto description = [](const std::string& csv) {
    return R"({"sections": [[{"table": {"widths": [100, 100], )" + csv + "}}]]}";
  };
  const std::string good = R"("rows_csv": {"file": "sub/rows.csv", "header": true, "align": ["left", "right"]})";
  std::vector<std::string> read;
  json::TReadOptions options;
  options.BaseDir = "/descriptions";
  // The last record has a comma inside quotes, so the phrase "Beta, the second" in the output
  // shows that it was read as one field.
  std::string text = "Name,Count\nAlpha,1\n\"Beta, the second\",2\n";
  options.ReadFile = [&](const std::string& path) {
    read.push_back(path);
    return text;
  };
  {
    TFolium folium;
    // BuildDocument returns true for a description that takes rows from a file, and false for one
    // that does not, as checked after this block.
    EXPECT_TRUE(json::BuildDocument(description(good), folium, options));
    EXPECT_EQ(read, std::vector<std::string>{"/descriptions/sub/rows.csv"});
    const std::vector<TRenderCell*> blocks = Paragraphs(folium.GetDocument().GetSection(0));
    ASSERT_EQ(blocks.size(), 1u);
    auto* table = dynamic_cast<TRenderTable*>(blocks[0]->Atoms().First());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->HasHeader);
    EXPECT_EQ(table->GetRowCount(), 1);  // the header; the records wait
    EXPECT_TRUE(table->HasRowSource());
    TStringStream pdf;
    // The callback fills the TFolium it is handed from the same description and options, so its
    // reads are recorded in the same list as the first one.
    folium.GenerateToStream(pdf, [&](TFolium& again) { json::BuildDocument(description(good), again, options); });
    const std::string path = test::ScratchFile("csv-rows.pdf");
    test::WriteFile(path, pdf.DataString());
    const std::string shown = test::Run({"pdftotext", "-layout", path, "-"}).Output;
    for (const char* phrase : {"Name", "Count", "Alpha", "Beta, the second"})
      EXPECT_NE(shown.find(phrase), std::string::npos) << phrase << " in\n" << shown;
    EXPECT_EQ(read.size(), 3u);  // read again for the second document
  }
  // The document is made on the heap only to get something a non-const reference can bind to; the
  // temporary pointer keeps it alive until the call has returned.
  EXPECT_FALSE(json::BuildDocument(R"({"sections": [[{"paragraph": "no rows from files"}]]})", *std::make_unique<TFolium>()));

  const struct {
    const char* Name;
    std::string Csv;   // the table's "rows_csv" and "header_rows"
    std::string Text;  // the file's text
    bool WhenRead;     // the fault shows when the description is read, not when it is laid out
    TErrorCode Code;
    const char* Message;
  } cases[] = {
      {"missing file", R"("rows_csv": {"file": "none.csv"})", "", true, TErrorCode::kFileError, "cannot read the rows"},
      {"two headers", R"("rows": [["H", "H"]], "header_rows": 1, "rows_csv": {"file": "r.csv", "header": true})",
       "a,b\n", true, TErrorCode::kMalformedInput, "has a header row already"},
      {"no header", R"("rows_csv": {"file": "r.csv", "header": true})", "\n", true, TErrorCode::kMalformedInput,
       "has no header row"},
      {"too many fields", R"("rows_csv": {"file": "r.csv"})", "a,b\nc,d,e\n", false, TErrorCode::kMalformedInput,
       "r.csv, line 2: expected at most 2 fields"},
      {"open quote", R"("rows_csv": {"file": "r.csv"})", "a,b\n\"c,d\n", false, TErrorCode::kMalformedInput,
       "r.csv, line 2: a quoted field has no closing quote"},
  };
  for (const auto& c : cases) {
    json::TReadOptions faulty;
    faulty.ReadFile = [&c](const std::string& path) {
      // The reader throws a plain EFolium, yet the case expects an EJsonError with the same code
      // and the message "cannot read the rows": BuildDocument has to wrap the failure and keep its
      // kind.
      if (path.find("none") != std::string::npos) throw EFolium(TErrorCode::kFileError, "no such file");
      return c.Text;
    };
    TFolium folium;
    try {
      json::BuildDocument(description(c.Csv), folium, faulty);
      // A fault that belongs to the reading stage must have thrown by now. For the remaining cases
      // the description is accepted, and the error has to come from GenerateToStream, where the
      // records are reached.
      EXPECT_FALSE(c.WhenRead) << c.Name << ": no error when read";
      TStringStream pdf;
      folium.GenerateToStream(pdf);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
      EXPECT_EQ(dynamic_cast<const json::EJsonError*>(&e) != nullptr, c.WhenRead) << c.Name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace folium

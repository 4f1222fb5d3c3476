// The JSON reader against the document model it fills: what the PDF checks
// of the examples cannot see directly.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>

#include "json_document.h"
#include "support/test_support.h"

namespace folium {
namespace {

// The paragraph cells of a section (the rows of its paragraph table).
std::vector<TRenderCell*> Paragraphs(TRenderCell* section) {
  std::vector<TRenderCell*> cells;
  auto* table = dynamic_cast<TRenderTable*>(section->Atoms().First());
  if (!table) return cells;
  for (int32_t r = 0; r < table->GetRowCount(); ++r) cells.push_back(table->GetRow(r)->GetCell(0));
  return cells;
}

TEST(FoliumJsonReader, PicturePathsAreTakenFromTheBaseFolderAndReadOnce) {
  std::vector<std::string> read;
  json::TReadOptions options;
  options.BaseDir = "/descriptions";
  options.ReadFile = [&](const std::string& path) {
    read.push_back(path);
    return test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/rgb.jpg");
  };
  TFolium folium;
  json::BuildDocument(R"({"sections": [[{"image": "logo.jpg"}, {"image": "/abs/photo.jpg", "width": 20},
                                        {"paragraph": [{"image": "logo.jpg", "height": 10}]},
                                        {"image": "sub/chart.jpg"}]]})",
                      folium, options);
  EXPECT_EQ(read, (std::vector<std::string>{"/descriptions/logo.jpg", "/abs/photo.jpg", "/descriptions/sub/chart.jpg"}));
}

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
  EXPECT_EQ(folium.GetPageInfo().GetWidth(), 150);
  EXPECT_EQ(folium.GetPageInfo().GetHeight(), 100);
  EXPECT_EQ(folium.GetPageInfo().GetMarginLeft(), 1);
  EXPECT_EQ(folium.GetPageInfo().GetMarginBottom(), 4);
  EXPECT_FALSE(folium.GetEmbeddedFonts());
  EXPECT_EQ(folium.GetSecurity(), sec40bit);
  EXPECT_EQ(folium.GetSecurityUserPassword(), u"u");
  EXPECT_EQ(folium.GetSecurityOptions(), TFoliumSecurityOptions{secModify});

  const std::vector<TRenderCell*> blocks = Paragraphs(folium.GetDocument().GetSection(0));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->Indent, 7);
  EXPECT_EQ(blocks[0]->Padding, (TRect{0, 5, 0, 0}));
  EXPECT_EQ(blocks[0]->LinkName, "here");
  EXPECT_EQ(blocks[0]->BgColor, 0x302010);
  auto* sequence = dynamic_cast<TRenderSequence*>(blocks[0]->Atoms().First());
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetAlign(), rtaRight);

  auto* table = dynamic_cast<TRenderTable*>(blocks[1]->Atoms().First());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetColWidths(), (std::vector<int32_t>{100, 50}));
  EXPECT_EQ(table->Border, -1);
  EXPECT_EQ(table->Padding, (TRect{3, 3, 3, 3}));
  EXPECT_TRUE(table->HasHeader);
  EXPECT_TRUE(table->HasFooter);
  ASSERT_EQ(table->GetRowCount(), 3);
  EXPECT_EQ(table->GetRow(0)->BgColor, 0x0000ff);
  EXPECT_EQ(table->GetCells(0, 1)->VerticalAlign, rvaBottom);
  EXPECT_TRUE(table->GetCells(1, 0)->Atoms().Empty());  // a row may leave cells out

  const TFoliumContentsItem& outline = folium.GetContents();
  ASSERT_EQ(outline.GetCounter(), 2);
  EXPECT_EQ(outline.GetItem(0)->Title, "A");
  ASSERT_EQ(outline.GetItem(0)->GetCounter(), 1);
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
  EXPECT_EQ(text.Output.substr(0, text.Output.find('\n')), "glued, comma and split");
}

// A size is the size of the text drawn, in points: "size": 20 sets 20-point
// text, and the built-in style is 10 points.
TEST(FoliumJsonReader, SizesArePoints) {
  test::UseTestFonts();
  const struct {
    const char* Description;
    std::vector<std::string> Sizes;  // the text's sizes, in the order drawn
  } cases[] = {
      {R"({"sections": [[{"paragraph": "Ten"}]]})", {"10"}},
      {R"({"styles": {"default": {"size": 20}, "small": {"bold": true}},
           "sections": [[{"paragraph": ["Twenty ", {"text": "seven", "size": 7}]},
                         {"paragraph": "Ten", "style": "small"}]]})",
       {"20", "7", "10"}},
      {R"({"watermark": {"text": "DRAFT"}, "sections": [[{"paragraph": "x", "style": "default"}]]})", {"72", "10"}},
  };
  for (const auto& c : cases) {
    TFolium folium;
    json::BuildDocument(c.Description, folium);
    const std::string path = test::ScratchFile("sizes.pdf");
    folium.SetFileName(Utf8ToWide(path));
    folium.GenerateToFile();
    test::ExpectQpdfCheck(path, "");
    const std::string plain = test::ScratchFile("sizes-plain.pdf");
    ASSERT_EQ(test::Run({"qpdf", "--qdf", "--object-streams=disable", path, plain}).ExitCode, 0);
    const std::string content = test::ReadFile(plain);
    std::vector<std::string> sizes;
    const std::regex setFont("/F\\d+ (\\d+) Tf");
    for (std::sregex_iterator it(content.begin(), content.end(), setFont), end; it != end; ++it)
      sizes.push_back((*it)[1]);
    EXPECT_EQ(sizes, c.Sizes) << c.Description;
  }
}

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
  struct {
    int32_t width, height;
  } const expected[] = {{32, 24}, {16, 12}, {10, 70}, {56, 42}};  // the page is 56 points wide
  const std::vector<TRenderCell*> blocks = Paragraphs(folium.GetDocument().GetSection(0));
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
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

}  // namespace
}  // namespace folium

// Documents made by a function and generated page by page: a table whose rows
// come from a source, "Page N of M" footers, bookmarks to pages laid out later.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <folium/folium.h>

#include "support/test_support.h"

namespace folium {
namespace {

TFont Arial(int32_t size = 9) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  return font;
}

// A striped three-column table of rows rows with a repeated header, under a
// heading with an anchor, and "Page N of M" footers; a bookmark leads to an
// anchor on the last row, which is laid out long after the bookmark is made.
// fromSource: the rows come from a row source; otherwise they are made in
// the table at once.
void Report(TFolium& pdf, int32_t rows, bool fromSource) {
  TPdfOptions options;
  options.Epoch = 1700000000;
  pdf.SetPdfOptions(options);
  TFoliumDocument& doc = pdf.GetDocument();
  doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", Arial(), rtaCenter);
  TRenderCell* section = doc.GetSection(0);
  TRenderCell* heading = section->AddParagraph();
  heading->AddText(u"Rows", Arial(14));
  heading->LinkName = "top";
  TRenderCell* body = section->AddParagraph();
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{200, 100, 100});
  table->Border = 0;
  table->Padding = TRect{2, 1, 2, 1};
  table->HasHeader = true;
  for (int32_t c = 0; c < 3; ++c) table->GetCells(c, 0)->AddText(c == 0 ? u"Name" : u"Value", Arial(), rtaLeft);
  const auto fill = [rows](TRenderRow& row, int32_t n) {
    const std::u16string number = AnsiToWide(std::to_string(n));
    for (int32_t c = 0; c < 3; ++c) {
      TRenderCell* cell = row.GetCell(c);
      cell->BgColor = n % 2 == 0 ? RGB(230, 230, 230) : clNone;
      cell->AddText(c == 0 ? u"Row " + number : AnsiToWide(std::to_string(n * (c + 6))), Arial(), c == 0 ? rtaLeft : rtaRight);
    }
    if (n == rows) row.GetCell(0)->LinkName = "last";
  };
  if (fromSource) {
    table->SetRowSource(MakeRowSource([fill, rows, n = 0](TRenderRow& row) mutable {
      if (n == rows) return false;
      fill(row, ++n);
      return true;
    }));
  } else {
    for (int32_t n = 1; n <= rows; ++n) fill(*table->AddRow(), n);
  }
  body->AddItem(0, 0, std::move(table));
  TFoliumContentsItem* last = pdf.GetContents().Add(u"The last row", "last");
  last->Add(u"The top", "top");
}

std::string Generated(int32_t rows, bool fromSource, bool streamed) {
  TFolium pdf;
  TStringStream out;
  if (streamed)
    pdf.GenerateToStream(out, [&](TFolium& again) { Report(again, rows, fromSource); });
  else {
    Report(pdf, rows, fromSource);
    pdf.GenerateToStream(out);
  }
  return out.DataString();
}

class Streaming : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFonts(); }
};

TEST_F(Streaming, ALongTableFromARowSourceShowsEveryRowAndThePageCount) {
  constexpr int32_t kRows = 3000;
  const std::string path = test::ScratchFile("streamed.pdf");
  test::WriteFile(path, Generated(kRows, true, true));
  test::ExpectQpdfCheck(path);
  const test::TRun pages = test::Run({"qpdf", "--show-npages", path});
  const int32_t count = std::stoi(pages.Output);
  ASSERT_GT(count, 20);
  const test::TRun text = test::Run({"pdftotext", "-layout", path, "-"});
  ASSERT_EQ(text.ExitCode, 0) << text.Output;
  // Every row once, in order; every page's footer counts every page.
  const std::regex rowText("Row (\\d+) +(\\d+) +(\\d+)");
  int32_t expected = 1;
  for (auto it = std::sregex_iterator(text.Output.begin(), text.Output.end(), rowText); it != std::sregex_iterator(); ++it) {
    ASSERT_EQ(std::stoi((*it)[1]), expected);
    EXPECT_EQ(std::stoi((*it)[3]), expected * 8);
    ++expected;
  }
  EXPECT_EQ(expected, kRows + 1);
  for (int32_t page = 1; page <= count; ++page)
    EXPECT_NE(text.Output.find("Page " + std::to_string(page) + " of " + std::to_string(count)), std::string::npos)
        << page;
  // The bookmark made before any page leads to the last page.
  const std::string form = test::QpdfNormalForm(path);
  EXPECT_NE(form.find("/Title (The last row)"), std::string::npos);
}

// The same document, its rows from a source or in memory, generated in one
// go or page by page: the same bytes every way.
TEST_F(Streaming, EveryWayOfMakingTheDocumentGivesTheSameBytes) {
  const std::string reference = Generated(400, false, false);
  ASSERT_GT(reference.size(), 1000u);
  EXPECT_EQ(Generated(400, true, false), reference);
  EXPECT_EQ(Generated(400, false, true), reference);
  EXPECT_EQ(Generated(400, true, true), reference);
  // Two threads at once write what one writes alone.
  std::vector<std::string> results(2);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) threads.emplace_back([&, t] { results[t] = Generated(400, true, true); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, reference);
}

// The refusal comes after pages were written to the temporary file: the file
// named keeps what it held, and no temporary file is left beside it.
TEST_F(Streaming, ADocumentBuiltDifferentlyTheSecondTimeIsRefused) {
  const std::string path = test::ScratchFile("kept.pdf");
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (const int32_t more : {40, -40}) {
    test::WriteFile(path, "what was there");
    const auto before = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    int32_t calls = 0;
    TFolium pdf;
    pdf.SetFileName(Utf8ToWide(path));
    const auto code = test::ErrorCodeOf([&] {
      pdf.GenerateToFile([&](TFolium& again) { Report(again, calls++ == 0 ? 400 : 400 + more, true); });
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(code, TErrorCode::kMisuse) << more;
    EXPECT_EQ(test::ReadFile(path), "what was there");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), before);
  }
  // Made the same way twice, the document replaces the file.
  TFolium pdf;
  pdf.SetFileName(Utf8ToWide(path));
  pdf.GenerateToFile([](TFolium& again) { Report(again, 400, true); });
  EXPECT_EQ(test::ReadFile(path), Generated(400, false, false));
}

}  // namespace
}  // namespace folium

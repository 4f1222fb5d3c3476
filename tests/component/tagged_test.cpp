// Tagged documents: the structure tree read back by pikepdf (tests/pdf/
// check_tagged.py walks every page's content operator by operator), the same
// tree whether the document is made in memory or page by page, and untagged
// documents unchanged by the switch's existence.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/list.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>
#include <folium/platform/graphic.h>
#include <folium/platform/picture.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

TFont Font(int size = 11, std::string language = {}) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  if (!language.empty()) font.SetLanguage(std::move(language));
  return font;
}

// Two sections: a heading, a paragraph long enough to run over a page end, a
// run in German, a link, a table whose header row repeats, and a picture.
void Build(TFolium& pdf, bool tagged) {
  TPdfOptions options = test::Reproducible();
  options.Tagged = tagged;
  options.Language = "en-GB";
  pdf.SetPdfOptions(options);
  pdf.SetPdfTitle(u"Tagged");
  TFoliumDocument& doc = pdf.GetDocument();
  doc.GetHeader()->AddText(u"Running header", Font(8));
  doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", Font(8));
  TRenderCell* section = doc.GetSection(0);
  TRenderCell* heading = section->AddParagraph();
  heading->AddText(u"The heading", Font(18));
  heading->SetHeading(1);
  // Two contents lines, then a reference to a page inside prose (no entry).
  section->AddParagraph()->AddText(u"The table ... @PAGE@", Font(), rtaLeft, "table");
  section->AddParagraph()->AddText(u"The picture ... @PAGE@", Font(), rtaLeft, "picture");
  TRenderCell* reference = section->AddParagraph();
  reference->AddText(u"The table is on ", Font());
  reference->AddText(u"page @PAGE@", Font(), rtaLeft, "table");
  // A numbered list whose second item holds a paragraph and a bulleted list.
  TRenderList steps(*section, TListStyle::kDecimal, Font());
  steps.AddItem()->AddText(u"First step", Font());
  TRenderCell* second = steps.AddItem();
  second->AddParagraph()->AddText(u"Second step, in two ways:", Font());
  TRenderList ways(*second, TListStyle::kBullet, Font());
  ways.AddItem()->AddText(u"one way", Font());
  ways.AddItem()->AddText(u"another way", Font());
  std::u16string prose;
  for (int i = 0; i < 400; ++i) prose += u"words that fill the page ";
  section->AddParagraph()->AddText(prose, Font(), rtaJustify);
  TRenderCell* mixed = section->AddParagraph();
  mixed->AddText(u"English, then ", Font());
  mixed->AddText(u"Deutsch", Font(11, "de-DE"));
  mixed->AddText(u" and a link", Font(), rtaLeft, "https://example.org/");
  TRenderCell* tables = doc.GetSection(1);
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{100, 200});
  table->HasHeader = true;
  table->Border = 1;
  table->GetCells(0, 0)->AddText(u"Key", Font());
  table->GetCells(1, 0)->AddText(u"Value", Font());
  for (int r = 1; r <= 80; ++r) {
    table->GetCells(0, r)->AddText(u"k" + std::u16string(1, static_cast<char16_t>(u'0' + r % 10)), Font());
    table->GetCells(1, r)->AddText(u"v", Font());
  }
  TRenderCell* anchor = tables->AddParagraph();
  anchor->LinkName = "table";
  anchor->AddItem(0, 0, std::move(table));
  // Joined cells: the first row's first cell spans two columns, its last two rows.
  auto joined = std::make_unique<TRenderTable>(std::vector<int32_t>{60, 60, 60});
  joined->Border = 1;
  joined->GetCells(0, 1);  // both rows exist before the span reaches down
  joined->GetCells(0, 0)->SetSpan(2, 1);
  joined->GetCells(2, 0)->SetSpan(1, 2);
  joined->GetCells(0, 0)->AddText(u"wide", Font());
  joined->GetCells(2, 0)->AddText(u"tall", Font());
  joined->GetCells(0, 1)->AddText(u"a", Font());
  TRenderCell* two = joined->GetCells(1, 1);
  two->AddParagraph()->AddText(u"b", Font());
  two->AddParagraph()->AddText(u"c", Font());
  tables->AddParagraph()->AddItem(0, 0, std::move(joined));
  static const std::unique_ptr<TGraphic> rgb =
      TPicture::CreateGraphic(test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/rgb.jpg"));
  auto picture = std::make_unique<TRenderImage>(100, 50, *rgb, false);
  picture->Alt = u"A test picture";
  TRenderCell* figure = tables->AddParagraph();
  figure->LinkName = "picture";
  figure->AddItem(0, 0, std::move(picture));
}

std::string Generate(bool tagged, bool streamed) {
  TFolium pdf;
  TStringStream stream;
  if (streamed) {
    pdf.GenerateToStream(stream, [tagged](TFolium& f) { Build(f, tagged); });
  } else {
    Build(pdf, tagged);
    pdf.GenerateToStream(stream);
  }
  return stream.DataString();
}

// check_tagged.py's listing of the tree; fails the test on a broken rule.
std::string TreeOf(const std::string& bytes, const std::string& name) {
  const std::string path = test::ScratchDir() + "/" + name + ".pdf";
  test::WriteFile(path, bytes);
  test::ExpectQpdfCheck(path);
  const test::TRun run = test::Run({"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/pdf/check_tagged.py", path});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return run.Output;
}

// How many elements of role the listing has (each line an element: its
// role first, after the indentation).
size_t Count(const std::string& listing, const std::string& role) {
  std::istringstream lines(listing);
  size_t n = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == role) ++n;
  }
  return n;
}

TEST(Tagged, TheTreeFollowsTheModelInMemoryAndPageByPage) {
  test::UseTestFonts();
  const std::string memory = Generate(true, false);
  const std::string streamed = Generate(true, true);
  EXPECT_EQ(memory, streamed) << "a document made page by page is tagged as one made in memory";
  const std::string tree = TreeOf(memory, "tagged");
  // One element per paragraph, whatever page ends cut it: the long paragraph
  // runs over a page end and is one P.
  const struct {
    const char* role;
    size_t count;
  } expected[] = {{"Document", 1}, {"Sect", 2}, {"H1", 1}, {"Span", 1}, {"Table", 2},
                  {"THead", 1},    {"TBody", 1}, {"TR", 81 + 2}, {"TH", 2},  {"TD", 160 + 4}, {"Figure", 1},
                  // one table of contents of two entries, each with its link; the
                  // reference in prose, and the link in the text
                  {"TOC", 1}, {"TOCI", 2}, {"Link", 2 + 2},
                  // a list of two items, the second with a list of two inside
                  {"L", 2}, {"LI", 4}, {"Lbl", 4}, {"LBody", 4},
                  // the two long texts and the reference; the four list items'
                  // texts; the two paragraphs of the one cell that has two
                  // (a cell's only paragraph is no element: its text is the cell's)
                  {"P", 3 + 4 + 2}};
  for (const auto& [role, count] : expected) EXPECT_EQ(Count(tree, role), count) << role << "\n" << tree;
  EXPECT_NE(tree.find("Figure alt='A test picture'"), std::string::npos) << tree;
  // The joined cells' spans; the lists nest in an item's body; each entry holds its link.
  EXPECT_NE(tree.find("TD colspan=2\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("TD rowspan=2\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("TOC\n      TOCI\n        Link\n      TOCI\n        Link\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("LBody\n          P\n          L\n            LI\n              Lbl\n              LBody\n"),
            std::string::npos)
      << tree;
  // The structure tree is packed in object streams, found through a cross-reference stream.
  EXPECT_NE(memory.find("/Type /ObjStm"), std::string::npos);
  EXPECT_NE(memory.find("/Type /XRef"), std::string::npos);
  EXPECT_EQ(memory.find("StructElem"), std::string::npos) << "an element outside the object streams";
  // The paragraph that runs over a page end has marked content on two pages.
  EXPECT_NE(test::QpdfNormalForm(test::ScratchDir() + "/tagged.pdf").find("/Type /MCR"), std::string::npos);
}

TEST(Tagged, AnUntaggedDocumentHasNoMarksAndTheChecksSeeIt) {
  test::UseTestFonts();
  const std::string plain = Generate(false, false);
  for (const char* mark : {"BDC", "BMC", "StructTreeRoot", "MarkInfo", "StructParents"})
    EXPECT_EQ(plain.find(mark), std::string::npos) << mark;
  const std::string path = test::ScratchDir() + "/plain.pdf";
  test::WriteFile(path, plain);
  const test::TRun run = test::Run({"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/pdf/check_tagged.py", path});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_NE(run.Output.find("marked: "), std::string::npos) << run.Output;
}

}  // namespace
}  // namespace folium

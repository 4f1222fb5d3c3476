/*
 * Checks the document container and the outline tree by building them in memory, without
 * generating a PDF file. Start turns a page description in millimetres into one table in points,
 * whose first row is the header, last row the footer, and rows between them the sections; the
 * accessors hand out cells of that table. Content goes into those cells after Start, since Start
 * discards what was there. The paging test then takes the table out, splits it by page height and
 * draws each piece into a recording writer. The last test covers the outline tree, which needs no
 * document.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <folium/component/contents_item.h>
#include <folium/component/document.h>
#include <folium/component/page_info.h>
#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/table.h>

#include "layout/recording_writer.h"
#include "support/test_support.h"

namespace folium {
namespace {

TEST(FoliumDocument, StartBuildsThePageTable) {
  TFoliumDocument document;
  EXPECT_EQ(document.MainTable(), nullptr);
  EXPECT_EQ(test::ErrorCodeOf([&] { document.GetSection(0); }), TErrorCode::kMisuse);
  TFoliumPageInfo page;
  document.Start(page);
  TRenderTable* table = document.MainTable();
  ASSERT_NE(table, nullptr);
  // The document answers in millimetres and its table in points: 210 * 72 / 25.4 = 595.27, with
  // the fraction dropped.
  EXPECT_EQ(document.GetWidth(), 210);
  EXPECT_EQ(table->GetWidth(), 595);
  EXPECT_EQ(table->GetParent(), nullptr);
  EXPECT_EQ(table->Padding, (TRect{14, 14, 14, 14}));
  EXPECT_EQ(table->Border, -1);
  EXPECT_TRUE(table->HasHeader);
  EXPECT_TRUE(table->HasFooter);
  ASSERT_EQ(table->GetRowCount(), 3);
  // GetCells takes the column first, then the row.
  EXPECT_EQ(document.GetHeader(), table->GetCells(0, 0));
  EXPECT_EQ(document.GetSection(0), table->GetCells(0, 1));
  EXPECT_EQ(document.GetFooter(), table->GetCells(0, 2));
  // Every section starts with all four margins as its padding.
  EXPECT_EQ(document.GetSection(0)->GetPadding(), (TRect{14, 14, 14, 14}));
  // The internal width is the cell's width less its left and right padding, 14 points each.
  EXPECT_EQ(document.GetSection(0)->InternalWidth(), 595 - 28);
}

TEST(FoliumDocument, SectionsAreAddedBeforeTheFooter) {
  TFoliumDocument document;
  document.Start(TFoliumPageInfo());
  TRenderCell* footer = document.GetFooter();
  // Asking for a section creates the missing ones before it as well. Sections 0 to 3 plus header
  // and footer make 6 rows, and section s sits in row s + 1, so section 3 is in row 4.
  TRenderCell* section3 = document.GetSection(3);
  TRenderTable* table = document.MainTable();
  ASSERT_EQ(table->GetRowCount(), 6);
  EXPECT_EQ(section3, table->GetCells(0, 4));
  // The footer's row moved from index 2 to 5, but its cell is the same object, so pointers taken
  // earlier stay valid while sections are added.
  EXPECT_EQ(document.GetFooter(), footer);
  // Index -1 maps to row 0, the header. Index -2 would be row -1, which is the row the message
  // below names.
  EXPECT_EQ(document.GetSection(-1), document.GetHeader());
  try {
    document.GetSection(-2);
    ADD_FAILURE();
  } catch (const EFolium& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kInvalidArgument) << e.what();
    // The message callers match, then what was wrong.
    EXPECT_TRUE(std::string_view(e.what()).starts_with("Cell indexes (0,-1) out of bounds: there is no section -2"))
        << e.what();
  }
  // The refused index has added no rows.
  EXPECT_EQ(table->GetRowCount(), 6);
}

TEST(FoliumDocument, MarginsAndRestart) {
  TFoliumDocument document;
  TFoliumPageInfo page;
  page.SetSize(psLetter);
  page.SetMarginLeft(20);
  document.Start(page);
  EXPECT_EQ(document.MainTable()->GetWidth(), 612);
  EXPECT_EQ(document.MainTable()->Padding, (TRect{56, 14, 14, 14}));
  document.SetMargins(1, 2, 3, 4);  // points, as they are
  EXPECT_EQ(document.MainTable()->Padding, (TRect{1, 2, 3, 4}));
  // This makes sections 0 to 2, five rows in all, so the three rows after the second Start show
  // that the old content is gone.
  document.GetSection(2)->AddItem(0, 0, std::make_unique<test::TBox>(1, 5, 5));
  document.Start(page);
  EXPECT_EQ(document.MainTable()->GetRowCount(), 3);
  EXPECT_TRUE(document.GetSection(0)->Atoms().Empty());
  // The caller now owns the table and the document holds none until it is started again.
  std::unique_ptr<TRenderTable> taken = document.TakeTable();
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(document.MainTable(), nullptr);
  document.Start(page);
  document.Clear();
  EXPECT_EQ(document.MainTable(), nullptr);
}

TEST(FoliumDocument, PagesOfAStartedDocument) {
  TFoliumDocument document;
  TFoliumPageInfo page;
  page.SetHeight(100);
  document.Start(page);
  const TFont font = test::TestFont(10);
  document.GetHeader()->AddText(u"Title", font);
  for (int32_t s = 0; s < 3; ++s) document.GetSection(s)->AddText(u"Section text", font);
  document.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", font, rtaCenter);
  std::unique_ptr<TRenderTable> table = document.TakeTable();
  // 100 mm come to 283 points. Split works in points, so the page height is converted once here.
  const int32_t height = MillimetresToPoints(page.GetHeight());
  std::vector<std::unique_ptr<TRenderTable>> pages;
  while (table) {
    int32_t splitHeight = 0;
    // Split leaves in table what fits the height and returns the remainder, or null when nothing
    // is left, which ends the loop. The finished page has to be stored before the remainder takes
    // over the variable.
    std::unique_ptr<TRenderTable> rest = OwnedAs<TRenderTable>(table->Split(height, splitForced, splitHeight));
    pages.push_back(std::move(table));
    table = std::move(rest);
  }
  // Three short sections give three pages: each section starts a page of its own, with header and
  // footer repeated.
  ASSERT_EQ(pages.size(), 3u);
  for (size_t k = 0; k < pages.size(); ++k) {
    test::TRecordingWriter writer;
    // The page markers are replaced while drawing, from these two numbers, so they must be set
    // before Draw.
    writer.CurPageNum = static_cast<int32_t>(k) + 1;
    writer.TotalPages = 3;
    // Moves the footer down to the bottom of a page that its section does not fill; it has to run
    // before Draw.
    pages[k]->AdjustFooter(height);
    pages[k]->Draw(writer, 0, 0);
    std::vector<std::string> words;
    for (const test::TCall& call : writer.Only("DrawWord")) words.push_back(call.Text);
    EXPECT_EQ(words, (std::vector<std::string>{"Title", "Section", "text", "Page", std::to_string(k + 1), "of", "3"}));
    // The footer's words sit on the bottom margin.
    const test::TCall last = writer.Only("DrawWord").back();
    const int32_t shift = GetTextMetrics(font).Descent / 2;
    // The writer gets hundredths of a point, hence the factor 100.
    EXPECT_EQ(last.Args[1], (height - 14 - test::EmHeight(font) - shift) * 100);
  }
}

// A section's own page lays it out for its width, with header and footer
// cells of its own; it must come before the section is filled, and a
// first-page band made for another width refuses it.
TEST(FoliumDocument, SectionPageSetUp) {
  TFoliumDocument document;
  TFoliumPageInfo page;
  document.Start(page);
  EXPECT_FALSE(document.Composed());
  TFoliumPageInfo wide;
  wide.SetOrientation(poLandscape);
  document.SetSectionPage(1, wide);
  EXPECT_TRUE(document.Composed());
  // The landscape page is 297 mm wide, which is 841 points.
  EXPECT_EQ(document.GetSection(1)->GetWidth(), 841);
  EXPECT_EQ(document.GetSection(0)->GetWidth(), 595);
  EXPECT_NE(document.GetSectionHeader(1), document.GetHeader());
  EXPECT_EQ(document.GetSectionHeader(0), document.GetHeader());
  EXPECT_EQ(document.GetSectionHeader(1)->GetWidth(), 841);
  ASSERT_NE(document.GetSectionPage(1), nullptr);
  EXPECT_EQ(document.GetSectionPage(1)->GetWidth(), 297);
  EXPECT_EQ(document.GetSectionPage(0), nullptr);
  const TFont font = test::TestFont(10);
  document.GetSection(2)->AddText(u"Filled", font);
  EXPECT_THROW(document.SetSectionPage(2, wide), EFolium);
  // Creates the first-page header at the document's width of 595 points, which the 841 points
  // asked for next contradict.
  document.GetSectionFirstHeader(3)->AddText(u"First", font);
  EXPECT_THROW(document.SetSectionPage(3, wide), EFolium);
  EXPECT_EQ(document.GetSectionCount(), 4);
  const TFoliumDocument::TSectionBands bands = document.GetBands(3);
  // The refused set-up left section 3 without a page of its own, so it uses the document's header.
  // Its first-page footer was not asked for and stays null.
  EXPECT_EQ(bands.Page, nullptr);
  EXPECT_EQ(bands.FirstHeader->GetCell(0), document.GetSectionFirstHeader(3));
  EXPECT_EQ(bands.FirstFooter, nullptr);
  EXPECT_EQ(bands.Header->GetCell(0), document.GetHeader());
}

// With edge margins the header stands on the top margin and keeps the band
// spacing from the body only when it has content; the body takes the side
// margins alone.
TEST(FoliumDocument, EdgeMarginsPadTheBandsOnce) {
  TFoliumDocument document;
  TFoliumPageInfo page;
  page.SetEdgeMargins(true);
  page.SetMarginTop(20);
  page.SetMarginBottom(10);
  page.SetMarginLeft(15);
  page.SetBandSpacing(4);
  document.Start(page);
  const TFont font = test::TestFont(10);
  document.GetFooter()->AddText(u"Foot", font);
  // Has to follow the filling of the bands, because the spacing depends on whether a band has
  // content. The empty header gets 0 below it, the filled footer 11 points (4 mm) above it.
  document.FinishBands();
  EXPECT_EQ(document.GetHeader()->GetPadding(), (TRect{42, 56, 14, 0}));
  EXPECT_EQ(document.GetSection(0)->GetPadding(), (TRect{42, 0, 14, 0}));
  EXPECT_EQ(document.GetFooter()->GetPadding(), (TRect{42, 11, 14, 28}));
}

TEST(ContentsItem, TwoLevelTree) {
  TFoliumContentsItem root;
  EXPECT_EQ(root.GetCounter(), 0);
  TFoliumContentsItem* chapter = root.Add("Chapter 1", "c1");
  TFoliumContentsItem* section = chapter->Add("Section 1.1", "s11");
  root.Add("Chapter 2", "c2");
  // The counter covers direct children: Section 1.1 belongs to the chapter and is not counted
  // here.
  EXPECT_EQ(root.GetCounter(), 2);
  EXPECT_EQ(root.GetItem(0), chapter);
  EXPECT_EQ(chapter->GetParent(), &root);
  EXPECT_EQ(section->GetParent(), chapter);
  EXPECT_EQ(section->Title, "Section 1.1");
  EXPECT_EQ(section->Link, "s11");
  EXPECT_EQ(root.GetItem(1)->Title, "Chapter 2");
  EXPECT_THROW(root.GetItem(2), EFolium);
  root.Clear();
  EXPECT_EQ(root.GetCounter(), 0);
  TFoliumContentsItem loose("t", "l", nullptr);
  EXPECT_EQ(loose.GetParent(), nullptr);
}

}  // namespace
}  // namespace folium

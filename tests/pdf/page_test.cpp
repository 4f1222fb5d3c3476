#include <folium/pdf/page.h>

#include <gtest/gtest.h>

#include "pdf/pdf_fixture.h"

namespace folium {
namespace {

using test::PdfTest;

TEST_F(PdfTest, NewPageFlipsTheYAxisAndBecomesCurrent) {
  TPdfPage* page = context->AddPage();
  EXPECT_EQ(page->GetData(), "1 0 0 -1 0 842 cm 2 J");
  EXPECT_EQ(page->GetPageHeight(), 842);
  EXPECT_EQ(page->GetPageWidth(), 595);
  EXPECT_TRUE(page->GetWords().empty());
  EXPECT_EQ(context->GetPage(), page);
  TPdfPage* second = context->AddPage();
  EXPECT_EQ(context->GetPage(), second);
  EXPECT_EQ(context->GetPages()->Count(), 2);
  EXPECT_EQ(context->GetPages()->GetItems(1), context->GetCurPage());
}

}  // namespace
}  // namespace folium

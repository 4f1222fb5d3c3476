// Link annotations, anchors and the outline, printed exactly.

#include <gtest/gtest.h>

#include <string>

#include <folium/pdf/context.h>
#include <folium/pdf/page.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

// Replaces the base set-up with a page of 595 x 841 points, the height the expected coordinates
// rest on: callers measure y from the top, PDF from the bottom, so y = 20 is printed as 821.
class LinksTest : public test::PdfTest {
 protected:
  void SetUp() override {
    // The context keeps writing to this stream through a raw pointer, so the stream has to exist
    // first.
    stream = std::make_unique<TMemoryStream>();
    context = std::make_unique<TPdfContext>(stream.get(), 595, 841, 0, 0, "", "");
  }
  // Looks only at the current page, so call it before adding another one; it gives null when the
  // page has no annotation array.
  TPdfArray* Annots() { return dynamic_cast<TPdfArray*>(context->GetCurPage()->GetItems("Annots")); }
};

TEST_F(LinksTest, AddressesOpenAndNamesJump) {
  context->AddPage();
  const struct {
    const char* link;
    bool external;
  } cases[] = {
      {"ftp://host", true},      {"http://host", true},   {"https://x.org/a", true}, {"mailto:a@b.c", true},
      {"www.example.com", false}, {"Chapter 2", false},    {"http:/one.slash", false}, {"MAILTO:a@b.c", false},
      {"ab://too-short", false},  {"abcdef://too-long", false},
  };
  for (const auto& c : cases) context->SetLink(c.link, TRect{10, 20, 110, 40});
  TPdfArray* annots = Annots();
  ASSERT_NE(annots, nullptr);
  // The loop below uses the annotation's index to find its case, so the count has to match and the
  // order of the SetLink calls has to be kept.
  ASSERT_EQ(annots->Count(), 10);
  for (int i = 0; i < annots->Count(); ++i) {
    auto* a = dynamic_cast<TPdfDictionary*>(annots->GetItems(i));
    // Exactly one of the two entries is present: /A for an address, /Dest for a name, even though
    // no anchor has been set for it yet.
    EXPECT_EQ(a->GetItems("A") != nullptr, cases[i].external) << cases[i].link;
    EXPECT_EQ(a->GetItems("Dest") != nullptr, !cases[i].external) << cases[i].link;
  }
  auto* first = dynamic_cast<TPdfDictionary*>(annots->GetItems(0));
  // Left and right stay as given; top and bottom become 841 - 20 = 821 and 841 - 40 = 801.
  EXPECT_EQ(Full(first->GetItems("Rect")), "[10 821 110 801]");
  EXPECT_EQ(Full(first), "<</Type /Annot /Subtype /Link /Rect [10 821 110 801] /Border [0 0 0] /A " +
                             first->GetItems("A")->GetRef() + " 0 R>>");
  EXPECT_EQ(Full(first->GetItems("A")), "<</Type /Action /S /URI /URI (ftp://host)>>");
}

// A link and its anchor share one destination array, looked up by name without regard to case. It
// is empty while the anchor is unknown and is filled in place later, which is why the pointer
// taken before ResolveLink shows the result.
TEST_F(LinksTest, ForwardLinksMeetTheirAnchorWhateverTheCase) {
  context->AddPage();
  context->SetLink("Intro", TRect{0, 0, 10, 10});
  TPdfArray* dest = context->GetLinkData("INTRO");
  EXPECT_EQ(Full(dest), "[]");
  context->AddPage();
  TPdfDictionary* third = nullptr;
  context->AddPage();
  third = context->GetCurPage();
  context->ResolveLink("intro", 50, 100);
  context->AddPage();
  context->ResolveLink("intro", 1, 1);  // a second anchor of the name is ignored
  // The page is the one current when the anchor was set, and the height is turned over: 841 - 100
  // = 741.
  EXPECT_EQ(Full(dest), "[" + third->GetRef() + " 0 R /XYZ 50 741 0]");
}

// As with anchors, names differing only in case are one entry and the first value stays; a name
// never registered gives 0.
TEST_F(LinksTest, PageNumbersComeFromTheFirstRegistration) {
  context->SetLinkPageNumber("dup", 2);
  context->SetLinkPageNumber("DUP", 5);
  EXPECT_EQ(context->GetLinkPageNumber("Dup"), 2);
  EXPECT_EQ(context->GetLinkPageNumber("unknown"), 0);
}

// B1 skips a level, from 0 straight to 2, and still has to become a child of B, which the /Count 1
// of B shows.
TEST_F(LinksTest, OutlineLevelsAndCounts) {
  context->AddPage();
  const struct {
    const char* title;
    int level;
  } marks[] = {{"A", 0}, {"A1", 1}, {"A2", 1}, {"B", 0}, {"B1", 2}};
  for (const auto& m : marks) context->AddContentsLink(m.title, m.title, m.level);
  context->Generate(true);
  const std::string file = stream->Data();
  // Cuts out the body of the object with the given title. The closing bracket in the search keeps
  // A from matching A1, and the spaces around obj keep the backward search from stopping at an
  // endobj.
  auto object = [&](const std::string& title) {
    const size_t at = file.find("/Title (" + title + ")");
    const size_t start = file.rfind(" obj ", at);
    return file.substr(start, file.find(" endobj", at) - start);
  };
  const size_t root = file.find("/Type /Outlines");
  ASSERT_NE(root, std::string::npos);
  EXPECT_NE(file.find("/Count 2", root), std::string::npos);
  EXPECT_NE(object("A").find("/Count 2"), std::string::npos) << object("A");
  EXPECT_NE(object("B").find("/Count 1"), std::string::npos) << object("B");
  // An entry without children carries no /Count at all.
  EXPECT_EQ(object("A1").find("/Count"), std::string::npos);
  // Siblings are chained: A2 points back to A1, and B to A across the children in between.
  EXPECT_NE(object("A2").find("/Prev"), std::string::npos);
  EXPECT_NE(object("B").find("/Prev"), std::string::npos);
  const std::string path = test::ScratchFile("outline.pdf");
  stream->SaveToFile(path);
  test::ExpectQpdfCheck(path);
}

}  // namespace
}  // namespace folium

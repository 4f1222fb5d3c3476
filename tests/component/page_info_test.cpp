/*
 * Checks that a TFoliumPageInfo keeps its sides and margins consistent while it is changed, copied
 * and turned. Values gathers the size, sides and margins into one TPage, so a single comparison
 * also catches a margin that moved unasked. The expected numbers follow one rule: at least 10 mm
 * stay free between opposite margins, so the top margin of a new A4 page stops at 297 - 5 - 10 =
 * 282.
 */
#include <gtest/gtest.h>

#include <functional>

#include <folium/component/page_info.h>

namespace folium {
namespace {

struct TPage {
  TFoliumPageSize Size;
  int32_t Width, Height, Left, Right, Top, Bottom;
  friend bool operator==(const TPage&, const TPage&) = default;
};

// The braces fill TPage by position, so the getters must keep the order of its fields; the
// compiler would not notice two swapped margins.
TPage Values(const TFoliumPageInfo& p) {
  return {p.GetSize(),       p.GetWidth(),       p.GetHeight(),   p.GetMarginLeft(),
          p.GetMarginRight(), p.GetMarginTop(), p.GetMarginBottom()};
}

// GoogleTest finds this function through TPage's namespace and must find it there, or a failed
// comparison prints raw bytes.
void PrintTo(const TPage& p, std::ostream* os) {
  *os << int(p.Size) << ": " << p.Width << "x" << p.Height << " " << p.Left << "," << p.Right << "," << p.Top << ","
      << p.Bottom;
}

struct TCase {
  const char* Name;
  std::function<void(TFoliumPageInfo&)> Change;
  TPage Expected;
};

TEST(PageInfo, SettersClamp) {
  // A side below 10 is raised to 10, which leaves both its margins 0. A margin yields to the one
  // opposite: after top 280, a bottom of 20 becomes 297 - 280 - 10 = 7. Changing a side makes the
  // size psCustom, but setting the width it already has keeps psA4.
  const TCase cases[] = {
      {"new", [](TFoliumPageInfo&) {}, {psA4, 210, 297, 5, 5, 5, 5}},
      {"width 3", [](TFoliumPageInfo& p) { p.SetWidth(3); }, {psCustom, 10, 297, 0, 0, 5, 5}},
      {"height 0", [](TFoliumPageInfo& p) { p.SetHeight(0); }, {psCustom, 210, 10, 5, 5, 0, 0}},
      {"same width", [](TFoliumPageInfo& p) { p.SetWidth(210); }, {psA4, 210, 297, 5, 5, 5, 5}},
      {"top 500", [](TFoliumPageInfo& p) { p.SetMarginTop(500); }, {psA4, 210, 297, 5, 5, 282, 5}},
      {"left 500", [](TFoliumPageInfo& p) { p.SetMarginLeft(500); }, {psA4, 210, 297, 195, 5, 5, 5}},
      {"right -3", [](TFoliumPageInfo& p) { p.SetMarginRight(-3); }, {psA4, 210, 297, 5, 0, 5, 5}},
      {"bottom after top", [](TFoliumPageInfo& p) { p.SetMarginTop(280); p.SetMarginBottom(20); },
       {psA4, 210, 297, 5, 5, 280, 7}},
      {"letter", [](TFoliumPageInfo& p) { p.SetSize(psLetter); }, {psLetter, 216, 279, 5, 5, 5, 5}},
      {"legal", [](TFoliumPageInfo& p) { p.SetSize(psLegal); }, {psLegal, 216, 356, 5, 5, 5, 5}},
      {"custom keeps size", [](TFoliumPageInfo& p) { p.SetSize(psCustom); }, {psCustom, 210, 297, 5, 5, 5, 5}},
      {"named size then width", [](TFoliumPageInfo& p) { p.SetSize(psLetter); p.SetWidth(100); },
       {psCustom, 100, 279, 5, 5, 5, 5}},
      {"letter over letter-sized custom",
       [](TFoliumPageInfo& p) { p.SetWidth(216); p.SetHeight(279); p.SetSize(psLetter); },
       {psLetter, 216, 279, 5, 5, 5, 5}},
      {"narrow page squeezes margins", [](TFoliumPageInfo& p) { p.SetMarginLeft(50); p.SetWidth(40); },
       {psCustom, 40, 297, 30, 0, 5, 5}},  // right first: 40 - 50 - 10 < 0
  };
  for (const TCase& c : cases) {
    TFoliumPageInfo page;
    c.Change(page);
    EXPECT_EQ(Values(page), c.Expected) << c.Name;
  }
}

TEST(PageInfo, AssignToCopiesWithoutClamping) {
  TFoliumPageInfo source;
  source.SetWidth(12);  // margins squeezed to 0 and 0
  source.SetMarginLeft(2);
  TFoliumPageInfo dest;
  dest.SetSize(psLegal);
  source.AssignTo(dest);
  EXPECT_EQ(Values(dest), Values(source));
  // The copied values stand even where dest's own setters would now clamp differently.
  TFoliumPageInfo wide;
  // The largest top margin that a height of 297 allows. A page 20 high has no room for it, so the
  // copy must not be clamped against the old height.
  wide.SetMarginTop(282);
  TFoliumPageInfo shortPage;
  shortPage.SetHeight(20);
  wide.AssignTo(shortPage);
  EXPECT_EQ(shortPage.GetMarginTop(), 282);
  EXPECT_EQ(shortPage.GetHeight(), 297);
}

TEST(PageInfo, PointsOfTheNamedSizes) {
  EXPECT_EQ(MillimetresToPoints(210), 595);
  // 297 * 72 / 25.4 is 841.89: the fraction is dropped, not rounded. 279 shows the same, with
  // 790.87 giving 790.
  EXPECT_EQ(MillimetresToPoints(297), 841);
  EXPECT_EQ(MillimetresToPoints(216), 612);
  EXPECT_EQ(MillimetresToPoints(279), 790);
  EXPECT_EQ(MillimetresToPoints(356), 1009);
  EXPECT_EQ(MillimetresToPoints(5), 14);
}

// Turning a page swaps its sides and keeps its named size and its margins
// (clamped again for the new sides); a page that is already so, or square,
// stays as it is.
TEST(PageInfo, OrientationTurnsThePage) {
  TFoliumPageInfo page;
  page.SetMarginLeft(30);
  page.SetMarginTop(250);
  page.SetOrientation(poLandscape);
  // The new height leaves 210 - 5 - 10 = 195 for the top margin, which was 250.
  EXPECT_EQ(Values(page), (TPage{psA4, 297, 210, 30, 5, 195, 5}));
  EXPECT_EQ(page.GetOrientation(), poLandscape);
  page.SetOrientation(poLandscape);
  EXPECT_EQ(Values(page), (TPage{psA4, 297, 210, 30, 5, 195, 5}));
  page.SetOrientation(poPortrait);
  // Turning back restores the sides but not the 250 lost to clamping.
  EXPECT_EQ(Values(page), (TPage{psA4, 210, 297, 30, 5, 195, 5}));
  TFoliumPageInfo square;
  square.SetWidth(100);
  square.SetHeight(100);
  square.SetOrientation(poLandscape);
  EXPECT_EQ(square.GetOrientation(), poPortrait);
  EXPECT_EQ(square.GetWidth(), 100);
}

TEST(PageInfo, EdgeMarginsAndSpacingAreCopied) {
  TFoliumPageInfo page;
  EXPECT_FALSE(page.GetEdgeMargins());
  EXPECT_EQ(page.GetBandSpacing(), 5);
  page.SetEdgeMargins(true);
  page.SetBandSpacing(-3);
  EXPECT_EQ(page.GetBandSpacing(), 0);
  page.SetBandSpacing(12);
  TFoliumPageInfo copy;
  page.AssignTo(copy);
  EXPECT_TRUE(copy.GetEdgeMargins());
  EXPECT_EQ(copy.GetBandSpacing(), 12);
}

}  // namespace
}  // namespace folium

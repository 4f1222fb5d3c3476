/*
 * Checks that ColorToRGB turns system colours into fixed colour values, leaves plain ones alone
 * and gives no negative result.
 */
#include <folium/platform/color.h>

#include <gtest/gtest.h>

namespace folium {
namespace {

TEST(ColorToRGB, ResolvesSystemColoursAndPassesPlainOnes) {
  struct TCase {
    TColor In;
    TColor Out;
  };
  // Red is the low byte here. 0x7FFFFFFF is the largest non-negative value and still counts as
  // plain, while clNone becomes white.
  const TCase cases[] = {
      {clRed, 0x0000FF},          {clBlue, 0xFF0000},       {0x123456, 0x123456},
      {0x7FFFFFFF, 0x7FFFFFFF},   {clWindow, 0xFFFFFF},     {clWindowText, 0x000000},
      {clBtnFace, 0xC8D0D4},      {clHighlight, 0x6A240A},  {clInfoBk, 0xE1FFFF},
      {clMenuBar, 0xC8D0D4},      {SystemColor(31), clBlack}, {clNone, clWhite},
  };
  for (const TCase& c : cases) EXPECT_EQ(ColorToRGB(c.In), c.Out) << std::hex << c.In;
}

TEST(ColorToRGB, NeverReturnsANegativeValue) {
  // Colour caches use -1 as "nothing written yet"; a resolved colour must never equal it.
  for (const TColor c : {clNone, TColor(0x80000000), TColor(-2), SystemColor(0x7FFFFFFF), clScrollBar})
    EXPECT_GE(ColorToRGB(c), 0) << std::hex << c;
}

}  // namespace
}  // namespace folium

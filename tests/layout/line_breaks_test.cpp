#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/line_breaks.h"

namespace folium {
namespace {

// Runs the fast path passes without asking the break iterator hold no break
// opportunity by the iterator's own rules: every such character between or
// beside letters, digits and the punctuation of the same set.
TEST(LineBreakRules, RunsThatSkipTheIteratorHaveNoInnerBreak) {
  std::u16string plain;
  for (char32_t c = 1; c < 0x10000; ++c) {
    const std::u16string one(1, static_cast<char16_t>(c));
    if (HasNoInnerBreak(one)) plain += one;
  }
  ASSERT_GT(plain.size(), 500u);
  const std::u16string neighbours = u"aZ5.,:;'\"#&*@_=<>^`~\u00e9\u0301\u03b1\u0436";
  std::vector<size_t> breaks;
  for (const char16_t c : plain) {
    for (const char16_t d : neighbours) {
      for (const std::u16string& run : {std::u16string{c, d}, std::u16string{d, c}, std::u16string{d, c, d}}) {
        ASSERT_TRUE(HasNoInnerBreak(run));
        InnerBreaks(run, breaks);
        EXPECT_TRUE(breaks.empty()) << "U+" << std::hex << static_cast<int>(c) << " beside U+"
                                    << static_cast<int>(d);
      }
    }
  }
  for (const char16_t* other : {u"a-b", u"a/b", u"\u4e2d", u"a\u00adb", u"a\u200bb", u"\u05d0", u"(a)"})
    EXPECT_FALSE(HasNoInnerBreak(other));
  InnerBreaks(u"well-known", breaks);
  EXPECT_EQ(breaks, std::vector<size_t>{5});
}

TEST(LineBreakRules, CutsKeepGraphemeClusters) {
  const std::u16string word = u"e\u0301a\U0001F1E9\U0001F1EAb";  // e + accent, a, a flag of two code points, b
  std::vector<size_t> ends;
  GraphemeEnds(word, ends);
  EXPECT_EQ(ends, (std::vector<size_t>{2, 3, 7, 8}));
  // Prefixes of up to n units fit.
  const auto upTo = [&](size_t n) {
    return FittingPrefix(word, [n](std::u16string_view prefix) { return prefix.size() <= n; });
  };
  EXPECT_EQ(upTo(0), 2u);  // nothing fits: the first cluster still goes
  EXPECT_EQ(upTo(2), 2u);
  EXPECT_EQ(upTo(6), 3u);  // the flag is not split
  EXPECT_EQ(upTo(100), 8u);
  EXPECT_EQ(FittingPrefix(u"", [](std::u16string_view) { return true; }), 0u);
}

}  // namespace
}  // namespace folium

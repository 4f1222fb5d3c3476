#include <folium/core/compact_text.h>
#include <folium/core/shared_string.h>

#include <gtest/gtest.h>

#include <string>

namespace folium {
namespace {

TEST(TCompactText, KeepsEveryTextWhole) {
  // Either side of the inline limit, and texts that the inline form cannot hold.
  const std::u16string cases[] = {u"",
                                  u"a",
                                  u"Z\u00FCrich",
                                  u"fifteen letter!",
                                  u"sixteen letters!",
                                  u"\u00FF\u00A0\u00E9",
                                  u"\u0100",
                                  u"caf\u00E9 \u4E2D\u6587",
                                  u"\U0001F600",
                                  std::u16string(1000, u'x')};
  std::u16string scratch = u"left over from before";
  for (const std::u16string& text : cases) {
    TCompactText compact(text);
    EXPECT_EQ(compact.size(), text.size());
    EXPECT_EQ(compact.empty(), text.empty());
    EXPECT_EQ(compact.str(), text);
    EXPECT_TRUE(compact == text);
    EXPECT_FALSE(compact == text + u"x");
    compact.CopyTo(scratch);
    EXPECT_EQ(scratch, text);
    for (size_t k = 0; k < text.size(); ++k) EXPECT_EQ(compact[k], text[k]);
  }
  EXPECT_FALSE(TCompactText(u"\u0141") == u"A");  // 0x141 must not read as its low byte
  EXPECT_LE(sizeof(TCompactText), 16u);
}

TEST(TCompactText, AssignReplacesEitherForm) {
  TCompactText text(u"short");
  text.Assign(u"\u4E2D\u6587 and a rather long tail");
  EXPECT_EQ(text.str(), u"\u4E2D\u6587 and a rather long tail");
  text.Assign(u"12");
  EXPECT_EQ(text.str(), u"12");
  text.Assign(u"");
  EXPECT_TRUE(text.empty());
}

TEST(TSharedString, CopiesShareOneValue) {
  TSharedString empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");
  EXPECT_EQ(empty.str(), std::string());
  EXPECT_LE(sizeof(TSharedString), sizeof(void*));

  TSharedString name;
  name = std::string("chapter") + "1";
  TSharedString copy = name;
  EXPECT_EQ(&copy.str(), &name.str());  // one value, not two
  EXPECT_EQ(copy, "chapter1");
  EXPECT_EQ(copy, name);
  EXPECT_EQ(copy, TSharedString("chapter1"));  // equal values made apart
  EXPECT_NE(copy, "chapter2");
  const std::string& asString = copy;
  EXPECT_EQ(asString, "chapter1");

  name = "";  // an empty value is no value
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(copy, "chapter1");  // the copy keeps it
  TSharedString moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from name is empty
  EXPECT_EQ(moved.size(), 8u);
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

}  // namespace
}  // namespace folium

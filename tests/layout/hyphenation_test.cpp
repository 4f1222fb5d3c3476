/*
 * Looks up hyphenation dictionaries by language tag and checks where soft hyphens are inserted
 * into single runs of text. The dictionaries come from the system, so each test skips itself when
 * one it needs is not installed. A lookup gives a hyphenator or null, and InsertHyphens then
 * reports whether it changed anything.
 */
#include <gtest/gtest.h>

#include <string>

#include <folium/core/codepage.h>

#include "layout/hyphenation.h"

namespace folium {
namespace {

// Soft hyphens shown as "-" for reading.
std::string Shown(const std::u16string& text) {
  // Works on a copy, so the caller's text keeps its soft hyphens. A real hyphen looks the same in
  // the result.
  std::u16string shown = text;
  for (char16_t& c : shown)
    if (c == u'\u00AD') c = u'-';
  return WideToUtf8(shown);
}

TEST(Hyphenation, DictionariesAreFoundByLanguageTag) {
  const THyphenator* english = HyphenatorFor("en-US");
  if (english == nullptr) GTEST_SKIP() << "hyphen-en-us is not installed";
  // Comparing pointers shows that letter case and the separator do not matter: these spellings
  // share one loaded hyphenator.
  EXPECT_EQ(HyphenatorFor("en_us"), english);
  EXPECT_EQ(HyphenatorFor("EN-us"), english);
  EXPECT_NE(HyphenatorFor("en"), nullptr);           // the language's own dictionary
  EXPECT_NE(HyphenatorFor("en-Latn-US"), nullptr);   // a script subtag is passed over
  // Unknown languages, incomplete or malformed tags and tags with path characters all give null,
  // and a language's full name is not cut down to its code.
  for (const char* tag : {"", "xx", "xx-YY", "../../etc/passwd", "en/../x", "e", "en-", "-en", "en US", "english"})
    EXPECT_EQ(HyphenatorFor(tag), nullptr) << tag;
}

TEST(Hyphenation, SoftHyphensWhereThePatternsAllow) {
  const THyphenator* english = HyphenatorFor("en-US");
  const THyphenator* german = HyphenatorFor("de-DE");
  if (english == nullptr || german == nullptr) GTEST_SKIP() << "hyphen-en-us or hyphen-de is not installed";
  const struct {
    const THyphenator* Hyphenator;
    const char16_t* Run;
    const char* Expected;  // "" when nothing is inserted
  } cases[] = {
      {english, u"hyphenation", "hy-phen-ation"},
      {english, u"Typesetting,", "Type-set-ting,"},    // capitalised, punctuation after
      {english, u"(justification)", "(jus-ti-fi-ca-tion)"},
      {english, u"well-known", ""},                    // parts too short
      {english, u"NATO", ""},
      {english, u"UNESCO", ""},                        // capitals only
      {english, u"covid19", ""},                       // touches a digit
      {english, u"hyph\u00aden", ""},                  // the author's own soft hyphen
      {english, u"cat", ""},
      {german, u"Silbentrennung", "Sil-ben-tren-nung"},
      {german, u"\u00dcbersetzung", "\u00dcber-set-zung"},  // in the dictionary's Latin-1
      {german, u"Stra\u00dfenbahn", "Stra-\u00dfen-bahn"},
  };
  for (const auto& c : cases) {
    // A marker value, so that a run without hyphens can be shown to leave the output as it was.
    std::u16string out = u"untouched";
    const bool inserted = InsertHyphens(*c.Hyphenator, c.Run, out);
    EXPECT_EQ(inserted, *c.Expected != '\0') << WideToUtf8(c.Run);
    // When nothing was inserted the output is not read, as it then holds only the marker.
    EXPECT_EQ(inserted ? Shown(out) : "", c.Expected) << WideToUtf8(c.Run);
    if (!inserted) {
      EXPECT_EQ(out, u"untouched");
    }
  }
}

}  // namespace
}  // namespace folium

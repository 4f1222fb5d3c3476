/*
 * Checks the lookups between code points, glyph names and standard glyph indexes from three sides.
 * Sample rows pin single answers, walks over whole tables prove that names and indexes are not
 * shared, and a final test runs the generator script and compares its output with the checked-in
 * source. The two name sets differ on purpose of the data: U+2206 is "Delta" by code point but
 * "increment" by standard index 168. The tests only read the tables, so they can run in any order.
 */
#include "fonts/glyph_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/test_support.h"

namespace folium {
namespace {

TEST(GlyphNames, TellingRowsOfTheGlyphList) {
  // The last row holds codes whose names are built from the number: "uni" with four hex digits up
  // to U+FFFF, "u" with five for U+1F600. Lookalikes keep separate names, as "mu" for U+00B5 and
  // "mugreek" for U+03BC.
  const std::pair<int32_t, const char*> rows[] = {
      {0x0001, "controlSTX"},    {0x0002, "controlSOT"},      {0x001F, "controlUS"},     {0x0020, "space"},
      {0x002D, "hyphen"},        {0x007F, "controlDEL"},      {0x00A0, "nbspace"},       {0x00AD, "sfthyphen"},
      {0x00AF, "macron"},        {0x00B5, "mu"},              {0x00B7, "middot"},        {0x0111, "dcroat"},
      {0x0130, "Idot"},          {0x013F, "Ldot"},            {0x02BC, "afii57929"},     {0x02C9, "firsttonechinese"},
      {0x0300, "gravecmb"},      {0x0394, "Deltagreek"},      {0x03A9, "Omegagreek"},    {0x03BC, "mugreek"},
      {0x0401, "afii10023"},     {0x0410, "afii10017"},       {0x0430, "afii10065"},     {0x05D0, "afii57664"},
      {0x0621, "afii57409"},     {0x0E01, "kokaithai"},       {0x2010, "hyphentwo"},     {0x2015, "afii00208"},
      {0x20AC, "Euro"},          {0x2116, "afii61352"},       {0x2126, "Ohm"},           {0x2206, "Delta"},
      {0x2215, "divisionslash"}, {0x2219, "bulletoperator"},  {0x2500, "SF100000"},      {0x25CF, "H18533"},
      {0xF6BE, "dotlessj"},      {0xF730, "zerooldstyle"},    {0xF8FF, "apple"},         {0xFB01, "fi"},
      {0xFF01, "exclammonospace"}, {0xFFE6, "wonmonospace"},  {0x0041, "A"},             {0x5344, "twentyhangzhou"},
      {0x0080, "uni0080"},       {0x4E00, "uni4E00"},         {0x0000, "uni0000"},       {0x1F600, "u1F600"},
  };
  for (const auto& [code, name] : rows) EXPECT_EQ(GlyphPostScriptName(code), name) << std::hex << code;
}

TEST(GlyphNames, OneDistinctNamePerCodePoint) {
  const THashStr& t = PSNames();
  // Adobe Glyph List 2.0 names 3680 single code points.
  EXPECT_EQ(t.Count(), 3680);
  EXPECT_EQ(t.GetIndex(0), 1);
  EXPECT_EQ(t.GetIndex(t.Count() - 1), 0xFFE6);
  std::set<std::string> seen;
  for (int32_t i = 0; i < t.Count(); ++i) {
    // insert reports false in second when the name is already in the set, so a repeated name fails
    // at its second code point.
    const std::string& name = t.GetValueAt(i);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(seen.insert(name).second) << name << " names two code points";
  }
}

TEST(GlyphNames, StandardIndexes) {
  // Printable ASCII sits at code minus 29: 32 gives 3 and 126 gives 97. A result of 0 means the
  // character has no standard index, as for U+20AC, 31 and the negative code.
  const std::pair<int32_t, int32_t> cases[] = {{32, 3},     {126, 97},  {0xE9, 112}, {0x2206, 168}, {0x20AC, 0},
                                               {31, 0},     {0x00A0, 172}, {0x2126, 159}, {0xF8FF, 210}, {-1, 0}};
  for (const auto& [code, index] : cases) EXPECT_EQ(StandardPostScriptIndex(code), index) << code;

  // Indexes 0 to 2 have names though no character maps to them. The valid range ends at 257; 258
  // and -1 give an empty name.
  const std::pair<int32_t, const char*> names[] = {
      {0, ".notdef"},    {1, ".null"},     {2, "nonmarkingreturn"}, {3, "space"},     {97, "asciitilde"},
      {168, "increment"}, {172, "nbspace"}, {195, "middot"},        {218, "overscore"}, {250, "Idot"},
      {257, "dmacron"},  {159, "Omega"},   {258, ""},               {-1, ""}};
  for (const auto& [index, name] : names) EXPECT_EQ(StandardPostScriptName(index), name) << index;
}

TEST(GlyphNames, StandardOrderCoversEachIndexOnce) {
  // Index 98 onwards, the code point of each standard glyph.
  const int32_t codes98[] = {
      0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
      0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
      0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
      0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
      0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
      0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
      0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7,
      0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
      0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
      0x02DB, 0x02C7, 0x0141, 0x0142, 0x0160, 0x0161, 0x017D, 0x017E, 0x00A6, 0x00D0, 0x00F0, 0x00DD, 0x00FD, 0x00DE,
      0x00FE, 0x2212, 0x00D7, 0x00B9, 0x00B2, 0x00B3, 0x00BD, 0x00BC, 0x00BE, 0x20A3, 0x011E, 0x011F, 0x0130, 0x015E,
      0x015F, 0x0106, 0x0107, 0x010C, 0x010D, 0x0111};
  // Ties the table to the loop bound below: 98 + 159 = 257, the last standard index.
  static_assert(std::size(codes98) == 160);
  for (int32_t i = 0; i < 160; ++i) EXPECT_EQ(StandardPostScriptIndex(codes98[i]), 98 + i) << i;

  // Counts how many characters land on each index. Zero results are skipped, as they mean no
  // standard glyph.
  std::map<int32_t, int32_t> codesPerIndex;
  for (int32_t c = 0; c <= 0xFFFF; ++c)
    if (const int32_t i = StandardPostScriptIndex(c)) ++codesPerIndex[i];
  // 95 ASCII characters at 3 to 97 plus the 160 above make 255. The check must stop the test on
  // failure, since the next lines dereference the ends of the map.
  ASSERT_EQ(codesPerIndex.size(), 255u);
  EXPECT_EQ(codesPerIndex.begin()->first, 3);
  EXPECT_EQ(codesPerIndex.rbegin()->first, 257);
  for (const auto& [index, count] : codesPerIndex) EXPECT_EQ(count, 1) << index;
  EXPECT_EQ(PSStd().Count(), 255);
  // Three more than the 255 mapped characters, for indexes 0 to 2.
  EXPECT_EQ(PSStdNames().size(), 258u);
}

TEST(GlyphNames, TheCompiledTableIsWhatTheGeneratorWrites) {
  // The source tree: the test data folder is <root>/tests/data (which need not exist).
  std::string root = FOLIUM_TEST_DATA_DIR;
  // Cuts from the last "/tests/data" to the end, leaving the root. The configured path must
  // contain that text, or erase throws.
  root.erase(root.rfind("/tests/data"));
  const auto run = test::Run({"/usr/bin/python3", root + "/scripts/gen_glyph_names.py"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  // Compared as a plain condition, so a mismatch prints the short message and not both whole
  // texts.
  EXPECT_TRUE(run.Output == test::ReadFile(root + "/foliumrt/fonts/glyph_names_data.cpp"))
      << "foliumrt/fonts/glyph_names_data.cpp differs from what scripts/gen_glyph_names.py writes";
}

}  // namespace
}  // namespace folium

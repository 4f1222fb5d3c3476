// Subset programs built from small fonts made here, checked field by field.

#include <gtest/gtest.h>

#include "fonts/font_builder.h"
#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

namespace folium {
namespace {

using test::BE16;
using test::BE32;
using test::GetBE16;
using test::GetBE32;

// A simple glyph: one contour, then filler up to size bytes.
std::string Simple(size_t size, char fill = 'x') {
  // The contour count and eight zero bytes for the bounding box make the 10-byte glyph header, so
  // a smaller size is raised to 10. The filler is no real outline: these glyphs are compared as
  // bytes, not drawn.
  std::string g = BE16(1) + std::string(8, '\0');
  g.resize(std::max<size_t>(size, 10), fill);
  return g;
}

// One component record of a composite glyph. The flags also decide how many argument and transform
// bytes Composite writes after it.
struct TComponent {
  uint16_t Flags;  // without MORE_COMPONENTS: added for all but the last
  uint16_t Glyph;
};

// A composite glyph; arguments and transforms are filled with 0xAA.
std::string Composite(const std::vector<TComponent>& components) {
  // A contour count of -1 marks the glyph as composite.
  std::string g = BE16(0xFFFF) + std::string(8, '\0');
  for (size_t i = 0; i < components.size(); ++i) {
    // 0x20 is MORE_COMPONENTS, which tells a reader that another record follows.
    const uint16_t flags = components[i].Flags | (i + 1 < components.size() ? 0x20 : 0);
    g += BE16(flags) + BE16(components[i].Glyph);
    // Flag 1 makes the two arguments words instead of bytes. Then 8 adds one scale (2 bytes), 0x40
    // two scales (4) and 0x80 a 2x2 matrix (8). Flags 0x0009 thus give 4 + 2 = 6 bytes after the
    // flags and glyph index.
    size_t extra = (flags & 1) ? 4 : 2;
    extra += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
    g += std::string(extra, '\xAA');
  }
  return g;
}

// Describes a small TrueType font. Build derives consistent tables from the glyphs and the map,
// then applies Tables and Drop, which lets a test damage or remove single tables.
struct TTestFont {
  std::vector<std::string> Glyphs;
  std::vector<std::pair<uint16_t, uint16_t>> Cmap;  // code -> glyph
  uint16_t NumHMetrics = 0;                         // 0: one per glyph
  bool LongLoca = false;
  std::map<std::string, std::string> Tables;  // added or replacing
  std::vector<std::string> Drop;              // tables left out

  std::string Build() const {
    const auto n = static_cast<uint16_t>(Glyphs.size());
    const uint16_t numH = NumHMetrics ? NumHMetrics : n;
    std::map<std::string, std::string> t;
    std::string glyf, loca;
    for (const auto& g : Glyphs) {
      // Short offsets are stored halved, which is why each glyph is padded to an even length
      // below. They reach 131070 bytes at most, so larger fonts need LongLoca.
      loca += LongLoca ? BE32(static_cast<uint32_t>(glyf.size())) : BE16(static_cast<uint32_t>(glyf.size() / 2));
      glyf += g;
      if (glyf.size() % 2) glyf += '\0';
    }
    // The closing entry gives the end of the last glyph, so 'loca' has one entry more than there
    // are glyphs.
    loca += LongLoca ? BE32(static_cast<uint32_t>(glyf.size())) : BE16(static_cast<uint32_t>(glyf.size() / 2));
    t["glyf"] = glyf;
    t["loca"] = loca;
    // The fields add up to 54 bytes, with the checksum adjustment 0x12345678 at byte 8 and the
    // 'loca' format at byte 50, where the tests read them.
    std::string head = BE32(0x00010000) + BE32(0x00015000) + BE32(0x12345678) + BE32(0x5F0F3CF5) + BE16(0) +
                       BE16(1000) + std::string(16, '\0') + std::string(8, '\0') + BE16(0) + BE16(8) + BE16(2) +
                       BE16(LongLoca ? 1 : 0) + BE16(0);
    t["head"] = head;
    // The repeated 0x11 bytes are a marker for fields that must be copied unchanged; the metrics
    // count follows at byte 34.
    t["hhea"] = BE32(0x00010000) + std::string(30, '\x11') + BE16(numH);
    std::string hmtx;
    // The values tell which glyph they came from: glyph g has advance 500 + g and bearing g, and
    // past the full metrics only a bearing of 1000 + g.
    for (uint16_t g = 0; g < numH; ++g) hmtx += BE16(500 + g) + BE16(g);
    for (uint16_t g = numH; g < n; ++g) hmtx += BE16(1000 + g);
    t["hmtx"] = hmtx;
    t["maxp"] = BE32(0x00010000) + BE16(n) + std::string(26, '\x22');
    std::vector<test::TCmapSegment> segs;
    // Each character gets a segment of its own. The delta wraps modulo 65536: 'A' (65) to glyph 1
    // gives -64, stored as 65472.
    for (const auto& [code, glyph] : Cmap) segs.push_back({code, code, static_cast<uint16_t>(glyph - code), {}});
    t["cmap"] = test::CmapTable({{3, 1, test::Cmap4(segs)}});
    // Replacements come before removals, so a tag named in both Tables and Drop is left out.
    for (const auto& [tag, data] : Tables) t[tag] = data;
    for (const auto& tag : Drop) t.erase(tag);
    return test::BuildSfnt(t);
  }
};

// Builds the font, subsets it and keeps the program and its tables.
class SubsetTest : public ::testing::Test {
 protected:
  // Runs the whole path: build the face, read its character map, subset, then parse the result.
  // FReader is kept between calls, so a test that subsets twice also checks that nothing of the
  // first run remains. A failed ASSERT here leaves only this helper; the calling test goes on.
  void Subset(const TTestFont& font, std::vector<int32_t> chars) {
    FFace = std::make_unique<TSfntFontData>(font.Build());
    // The reader gets a raw pointer, and the assignment above has freed the face it was given
    // before.
    FReader.SetFontData(FFace.get());
    FMap = FReader.ParseTtfCmapSection();
    ASSERT_NE(FMap, nullptr);
    FReader.GenerateTtfSubset(*FFace, *FMap, chars, "AAAAAA+Test");
    FProgram = FReader.GetPageStream().DataString();
    // Cleared first, so that an empty program leaves FSub null instead of the tables of an earlier
    // font.
    FSub.reset();
    if (!FProgram.empty()) FSub = std::make_unique<TSfntFontData>(FProgram);
  }
  // Needs a program: FSub is null when the subsetter wrote nothing.
  std::string Table(const char* tag) const { return std::string(FSub->Table(MakeTag(tag))); }

  std::unique_ptr<TSfntFontData> FFace;
  std::unique_ptr<THashInt> FMap;
  TTrueTypeReader FReader;
  std::string FProgram;
  std::unique_ptr<TSfntFontData> FSub;
};

// Glyph lengths and fill letters differ, so a misplaced glyph shows up in a comparison. The odd
// lengths 13 and 11 make padding necessary.
TTestFont SixGlyphs() {
  TTestFont f;
  f.Glyphs = {"", Simple(12, 'a'), Simple(13, 'b'), Simple(14, 'c'), Simple(16, 'd'), Simple(11, 'e')};
  f.Cmap = {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {'E', 5}};
  return f;
}

TEST_F(SubsetTest, CharacterMapOfRuns) {
  // Glyphs 0, 1, 2, 3 and 5 are kept and become 0 to 4. Leaving out 'D' splits the codes into the
  // runs A-C and E, followed by the closing 0xFFFF segment.
  Subset(SixGlyphs(), {'A', 'B', 'C', 'E'});
  // An idRangeOffset counts bytes from its own position. From the first, 6 bytes skip the three
  // offsets and reach glyph 1; from the second, 4 bytes reach the array and 6 more pass the glyphs
  // of A to C, giving 10. The closing segment's delta of 1 wraps 0xFFFF to glyph 0.
  const std::string expected = BE16(0) + BE16(1) + BE16(3) + BE16(1) + BE32(12) +  // one (3,1) subtable
                               BE16(4) + BE16(48) + BE16(0) + BE16(6) + BE16(4) + BE16(1) + BE16(2) +  //
                               BE16('C') + BE16('E') + BE16(0xFFFF) + BE16(0) +                       // endCode
                               BE16('A') + BE16('E') + BE16(0xFFFF) +                                 // startCode
                               BE16(0) + BE16(0) + BE16(1) +                                          // idDelta
                               BE16(6) + BE16(10) + BE16(0) +                                         // idRangeOffset
                               BE16(1) + BE16(2) + BE16(3) + BE16(4);                                 // glyphIdArray
  EXPECT_EQ(Table("cmap"), expected);

  // Read back: glyph 0 stays .notdef, so every character is found.
  TTrueTypeReader back;
  back.SetFontData(FSub.get());
  auto map = back.ParseTtfCmapSection();
  ASSERT_NE(map, nullptr);
  // The closing 0xFFFF segment must not be counted as a character.
  EXPECT_EQ(map->Count(), 4);
  EXPECT_EQ(map->Get('A'), 1);
  EXPECT_EQ(map->Get('B'), 2);
  EXPECT_EQ(map->Get('E'), 4);
}

TEST_F(SubsetTest, SingleCharacterMap) {
  Subset(SixGlyphs(), {'D'});
  const std::string cmap = Table("cmap");
  // 12 bytes of header and encoding record, then a two-segment subtable of 17 words, all of which
  // are listed below.
  ASSERT_EQ(cmap.size(), 12u + 34u);
  const uint16_t fields[] = {4, 34, 0, 4, 4, 1, 0, 'D', 0xFFFF, 0, 'D', 0xFFFF, 0, 1, 4, 0, 1};
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(GetBE16(cmap, 12 + 2 * i), fields[i]) << i;
}

TEST_F(SubsetTest, GlyphsArePaddedToEvenOffsets) {
  Subset(SixGlyphs(), {'A', 'B', 'E'});
  const std::string glyf = Table("glyf");
  // The odd lengths 13 and 11 each get one zero byte, giving glyph ends at 12, 26 and 38 bytes,
  // which 'loca' stores halved as 6, 13 and 19.
  EXPECT_EQ(glyf, Simple(12, 'a') + Simple(13, 'b') + '\0' + Simple(11, 'e') + '\0');
  // The empty .notdef glyph first.
  EXPECT_EQ(Table("loca"), BE16(0) + BE16(0) + BE16(6) + BE16(13) + BE16(19));
  EXPECT_EQ(GetBE16(Table("head"), 50), 0);
  EXPECT_EQ(GetBE16(Table("maxp"), 4), 4);
  // Only the glyph count of 'maxp' changes; the marker bytes after it come through untouched.
  EXPECT_EQ(Table("maxp").substr(6), std::string(26, '\x22'));
}

TEST_F(SubsetTest, LongOffsetsFrom131072BytesOfGlyphs) {
  struct Case {
    size_t secondGlyph;
    uint16_t format;
    size_t locaSize;
  };
  // Two glyphs of 65536 bytes end at 131072, which halved no longer fits 16 bits, so four long
  // entries take 16 bytes. With 65534 the end is 131070, stored as 65535, and short entries take
  // 8.
  for (const Case c : {Case{65536, 1, 16}, Case{65534, 0, 8}}) {
    TTestFont f;
    f.Glyphs = {"", Simple(65536), Simple(c.secondGlyph)};
    f.Cmap = {{'a', 1}, {'b', 2}};
    // Both source fonts use long offsets, so format 0 in the second case shows that the format
    // follows the new size and is not copied.
    f.LongLoca = true;
    Subset(f, {'a', 'b'});
    EXPECT_EQ(Table("glyf").size(), 65536 + c.secondGlyph);
    EXPECT_EQ(GetBE16(Table("head"), 50), c.format);
    EXPECT_EQ(Table("loca").size(), c.locaSize);
    const std::string loca = Table("loca");
    // Reads entry 2, the start of the second lettered glyph: byte 8 in the long format, byte 4 and
    // halved in the short one.
    EXPECT_EQ(c.format ? GetBE32(loca, 8) : GetBE16(loca, 4) * 2u, 65536u);  // after the empty .notdef
    // The rest of 'head' is the face's, checksum adjustment included.
    EXPECT_EQ(GetBE32(Table("head"), 8), 0x12345678u);
  }
}

TEST_F(SubsetTest, MetricsPastTheFullOnesKeepTheLastAdvance) {
  TTestFont f;
  f.Glyphs.assign(160, Simple(10));
  // Glyphs 100 to 159 store only a bearing and share the advance of glyph 99, which is 599.
  f.NumHMetrics = 100;
  f.Cmap = {{'a', 50}, {'b', 150}};
  Subset(f, {'a', 'b'});
  // Glyphs 0 and 50 in full, then glyph 99's advance (the last), then glyph 150's bearing.
  EXPECT_EQ(Table("hmtx"), BE16(500) + BE16(0) + BE16(550) + BE16(50) + BE16(599) + BE16(1150));
  // The first glyph past the full metrics needs a full record to carry the shared advance: two
  // kept glyphs below 100, plus glyph 150.
  EXPECT_EQ(GetBE16(Table("hhea"), 34), 3);
  EXPECT_EQ(Table("hhea").substr(4, 30), std::string(30, '\x11'));

  // Now only .notdef lies below 100. Glyph 120 gets the record with advance 599, and glyph 150
  // after it needs just its bearing, so two full records are enough.
  f.Cmap = {{'a', 120}, {'b', 150}};
  Subset(f, {'a', 'b'});
  EXPECT_EQ(Table("hmtx"), BE16(500) + BE16(0) + BE16(599) + BE16(1120) + BE16(1150));
  EXPECT_EQ(GetBE16(Table("hhea"), 34), 2);
}

TEST_F(SubsetTest, PostNamesStandardAndListGlyphs) {
  TTestFont f;
  f.Glyphs = {"", Simple(10), Simple(10), Simple(10), Composite({{0, 1}})};
  f.Cmap = {{'A', 4}, {0x20AC, 2}, {0x0416, 3}};
  Subset(f, {'A', 0x0416, 0x20AC});
  // Indices below 258 refer to the standard Macintosh names, where 36 is A; from 258 on they count
  // the length-prefixed strings at the end. The length escapes stand in literals of their own
  // because letters such as E and a would be read as further hex digits.
  const std::string post = Table("post");
  EXPECT_EQ(post.substr(0, 32), BE32(0x00020000) + std::string(28, '\0'));
  // Glyphs 0 (.notdef), 1 (only a component of A), 2 (euro), 3 (Zhe), 4 (A).
  EXPECT_EQ(post.substr(32),
            BE16(5) + BE16(0) + BE16(0) + BE16(258) + BE16(259) + BE16(36) + "\x04" "Euro" "\x09" "afii10024");
}

TEST_F(SubsetTest, NamingTableIsFixed) {
  Subset(SixGlyphs(), {'A'});
  const std::string name = Table("name");
  // 6 bytes of header and five 12-byte records put the strings at 66. They take 22 bytes in
  // single-byte form and 44 in UTF-16, 132 in all.
  ASSERT_EQ(name.size(), 132u);
  EXPECT_EQ(name.substr(0, 6), BE16(0) + BE16(5) + BE16(66));
  // Name ID, length and offset. The records point into the UTF-16 copy, which starts at 22: the
  // family takes 8 bytes, so the style begins at 30. IDs 1, 3, 4 and 6 share the family string,
  // which lacks the AAAAAA+ tag.
  const uint16_t records[5][3] = {{1, 8, 22}, {2, 14, 30}, {3, 8, 22}, {4, 8, 22}, {6, 8, 22}};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(name.substr(6 + 12 * static_cast<size_t>(i), 12),
              BE16(3) + BE16(0) + BE16(0x409) + BE16(records[i][0]) + BE16(records[i][1]) + BE16(records[i][2]));
  EXPECT_EQ(name.substr(66, 22), "TestRegularVersion 1.0");
  // The length is given because the string contains zero bytes, and the first would otherwise end
  // it.
  EXPECT_EQ(name.substr(88, 8), std::string("\0T\0e\0s\0t", 8));
}

TEST_F(SubsetTest, DirectoryFields) {
  struct Case {
    std::map<std::string, std::string> add;
    std::vector<std::string> drop;
    uint16_t tables, searchRange, entrySelector, rangeShift;
  };
  // Nine tables are written for a plain font; 'cvt ', 'fpgm' and 'prep' are added when the face
  // has them, 'OS/2' and 'kern' are not. For 10 tables the largest power of two is 8, so the
  // search range is 8 * 16 = 128, the selector 3 and the shift 160 - 128 = 32.
  const Case cases[] = {
      {{{"cvt ", "abcdef"}}, {}, 10, 128, 3, 32},
      {{{"cvt ", "ab"}, {"fpgm", "c"}, {"prep", "d"}, {"OS/2", "x"}, {"kern", "y"}}, {}, 12, 128, 3, 64},
      {{}, {"hmtx", "maxp"}, 7, 64, 2, 48},
  };
  for (const auto& c : cases) {
    TTestFont f = SixGlyphs();
    f.Tables = c.add;
    f.Drop = c.drop;
    Subset(f, {'A', 'C'});
    const std::string& p = FProgram;
    EXPECT_EQ(GetBE32(p, 0), 0x00010000u);
    EXPECT_EQ(GetBE16(p, 4), c.tables);
    EXPECT_EQ(GetBE16(p, 6), c.searchRange);
    EXPECT_EQ(GetBE16(p, 8), c.entrySelector);
    EXPECT_EQ(GetBE16(p, 10), c.rangeShift);
    uint32_t expectedOffset = 12 + 16u * c.tables, lastTag = 0;
    for (uint16_t i = 0; i < c.tables; ++i) {
      const size_t at = 12 + 16 * size_t{i};
      const uint32_t tag = GetBE32(p, at), offset = GetBE32(p, at + 8), length = GetBE32(p, at + 12);
      // Strictly rising tags keep the directory fit for binary search and rule out duplicates.
      EXPECT_GT(tag, lastTag);
      lastTag = tag;
      EXPECT_EQ(offset, expectedOffset);
      uint32_t sum = 0;
      // Sums big-endian words, the last one including the padding. The three extra zero bytes keep
      // that read inside the string even if the final table were not padded.
      for (uint32_t k = 0; k < length; k += 4) sum += GetBE32(p + std::string(3, '\0'), offset + k);
      EXPECT_EQ(GetBE32(p, at + 4), sum);
      expectedOffset += (length + 3) & ~3u;
    }
    // The file ends on a multiple of four: the last table is padded too.
    EXPECT_EQ(p.size(), expectedOffset);
    EXPECT_FALSE(FSub->HasTable(MakeTag("OS/2")));
    EXPECT_FALSE(FSub->HasTable(MakeTag("kern")));
    for (const auto& [tag, data] : c.add) {
      if (tag != "OS/2" && tag != "kern") {
        EXPECT_EQ(Table(tag.c_str()), data);
      }
    }
  }
}

TEST_F(SubsetTest, CompositesKeepTheirComponentsRenumbered) {
  TTestFont f;
  f.Glyphs.assign(12, Simple(10));
  // 9 uses 4, 7 and 11 with every argument and transform size; 7 refers to
  // itself and back to 9, a cycle.
  f.Glyphs[9] = Composite({{0x0001 | 0x0008, 4}, {0x0080, 7}, {0x0040, 11}});
  // Following components must visit each glyph once; without that the cycle between 7 and 9 would
  // never end. Glyph 2 is reached only through 7, so one level of components is not enough.
  f.Glyphs[7] = Composite({{0, 2}, {0x0001, 7}, {0, 9}});
  f.Cmap = {{'a', 9}};
  Subset(f, {'a'});
  ASSERT_NE(FSub, nullptr);
  // Kept: 0 (.notdef), 2, 4, 7, 9, 11 -> 0..5.
  EXPECT_EQ(GetBE16(Table("maxp"), 4), 6);
  // Only the glyph indices are rewritten: in old glyph 7 the components 2, 7 and 9 become 1, 3 and
  // 4. Flags, arguments and transforms stay byte for byte.
  EXPECT_EQ(Table("glyf"), Simple(10) + Simple(10) + Simple(10) + Composite({{0, 1}, {0x0001, 3}, {0, 4}}) +
                               Composite({{0x0001 | 0x0008, 2}, {0x0080, 3}, {0x0040, 5}}) + Simple(10));
  EXPECT_EQ(GetBE16(Table("cmap"), 12 + 32), 4);  // 'a' -> new glyph 4
}

TEST_F(SubsetTest, ComponentZeroKeepsNotdef) {
  TTestFont f = SixGlyphs();
  f.Glyphs[0] = Simple(10, 'n');
  // Glyph 0 is kept in any case; naming it as a component must neither add it twice nor move it
  // from index 0.
  f.Glyphs[2] = Composite({{0, 0}, {0, 1}});
  Subset(f, {'B'});
  EXPECT_EQ(Table("glyf"), Simple(10, 'n') + Simple(12, 'a') + Composite({{0, 0}, {0, 1}}));
  EXPECT_EQ(GetBE16(Table("post"), 34), 0);
}

TEST_F(SubsetTest, FacesWithoutTheCoreTablesGiveNoProgram) {
  for (const char* tag : {"hhea", "head", "loca"}) {
    TTestFont f = SixGlyphs();
    f.Drop = {tag};
    // Fills the page stream beforehand, so an empty result shows that the subsetter clears old
    // content even when it gives up.
    FReader.NewPageStream("left over");
    Subset(f, {'A'});
    EXPECT_TRUE(FProgram.empty()) << tag;
  }
}

// Fonts whose tables contradict each other: the subsetter must neither crash
// nor read outside what it was given (the sanitizer build checks the latter),
// and still write a well-formed file.
TEST_F(SubsetTest, LyingFontsStillGiveWellFormedPrograms) {
  std::vector<TTestFont> fonts;
  {
    TTestFont f = SixGlyphs();  // 'loca' far beyond 'glyf'
    // Short offsets are halved, so 5000 means byte 10000, while 'glyf' holds 68 bytes.
    f.Tables["loca"] = BE16(0) + BE16(0) + BE16(5000) + BE16(6000) + BE16(7000) + BE16(8000) + BE16(9000);
    fonts.push_back(f);
  }
  {
    TTestFont f = SixGlyphs();  // decreasing offsets
    // Each glyph but the last ends before it starts, so a plain unsigned subtraction would give a
    // huge length.
    f.Tables["loca"] = BE16(40) + BE16(30) + BE16(20) + BE16(10) + BE16(5) + BE16(0) + BE16(0);
    fonts.push_back(f);
  }
  {
    TTestFont f = SixGlyphs();  // a composite cut inside its second component
    // The whole glyph has 22 bytes: 10 of header and 6 for each component. The cut leaves one byte
    // of the second component, although the first one's flags announce it.
    f.Glyphs[1] = Composite({{0, 2}, {0, 3}}).substr(0, 17);
    fonts.push_back(f);
  }
  {
    TTestFont f = SixGlyphs();  // composites naming glyphs the face lacks, and themselves
    f.Glyphs[1] = Composite({{0, 60000}, {0, 1}, {0, 0xFFFF}});
    fonts.push_back(f);
  }
  {
    TTestFont f = SixGlyphs();  // metrics counts far from the truth
    f.Tables["hhea"] = BE32(0x00010000) + std::string(30, '\0') + BE16(0xFFFF);
    fonts.push_back(f);
    f.Tables["hhea"] = BE32(0x00010000) + std::string(30, '\0') + BE16(0);
    fonts.push_back(f);
    // Tables that are present but too short still have to give a program, unlike the missing ones
    // in the test above.
    f.Tables["hhea"] = "short";
    f.Tables["head"] = "short";
    f.Tables["maxp"] = "m";
    fonts.push_back(f);
  }
  {
    TTestFont f = SixGlyphs();  // 300000 long 'loca' entries, all sharing one large glyph
    std::string glyf = Composite(std::vector<TComponent>(6000, TComponent{0, 1}));
    std::string loca;
    // Even glyphs span the whole of 'glyf'; odd ones start at its end and finish at 0, so their
    // offsets decrease.
    for (int i = 0; i < 300000; ++i) loca += BE32(i % 2 ? static_cast<uint32_t>(glyf.size()) : 0);
    // The index sits 2 bytes into each 6-byte record, after the flags. The glyph has 10 + 6 * 6000
    // = 36010 bytes, so a copy for each of the 6000 glyphs it names would take about 216 MB, far
    // above the size limit checked below.
    for (uint16_t g = 0; g < 6000; ++g)  // the composite names every even glyph
      glyf.replace(10 + 6 * size_t{g} + 2, 2, BE16(2 * g));
    f.Tables["glyf"] = glyf;
    f.Tables["loca"] = loca;
    f.Tables["head"] = std::string(50, '\0') + BE16(1) + BE16(0);
    fonts.push_back(f);
  }
  for (size_t i = 0; i < fonts.size(); ++i) {
    // 'F' is not in the map of these fonts, so a character without a glyph is part of each case.
    Subset(fonts[i], {'A', 'B', 'C', 'D', 'E', 'F'});
    ASSERT_NE(FSub, nullptr) << i;
    EXPECT_GE(GetBE16(FProgram, 4), 7) << i;
    EXPECT_EQ(Table("loca").size() % 2, 0u) << i;
    EXPECT_LT(FProgram.size(), 2'000'000u) << i;
  }
}

TEST_F(SubsetTest, PostScriptNamesFromTheFace) {
  TTestFont f = SixGlyphs();
  // Glyph names: 0 .notdef, 1 A, 2 -> 258 "foo", 3 -> 260 "baz", 4 .null, 5 -> 259 "bar".
  std::string post = BE32(0x00020000) + std::string(28, '\0') + BE16(6);
  // One name index per glyph, in an order unlike that of the strings, so the names must be looked
  // up by index and not by position.
  for (uint16_t j : {0, 36, 258, 260, 1, 259}) post += BE16(j);
  post += "\x03" "foo" "\x03" "bar" "\x03" "baz";
  f.Tables["post"] = post;
  FFace = std::make_unique<TSfntFontData>(f.Build());
  FReader.SetFontData(FFace.get());
  auto map = FReader.ParseTtfCmapSection();
  ASSERT_NE(map, nullptr);
  const std::vector<int32_t> chars = {'A', 'B', 'C', 'D', 'E', 'Z'};
  std::vector<std::string> names = {"stale"};
  FReader.GetPostScriptNames(*FFace, *map, chars, names);
  // The result has one entry per character, in their order, and replaces the old content. 'D'
  // leads to .null and 'Z' has no glyph; both give an empty name.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "foo", "baz", "", "bar", ""}));

  // Version 3 of 'post' holds no names, and the empty string stands for a face without the table.
  // In that second round Tables still has the version 3 data, but Build applies Drop last.
  for (const std::string& other : {BE32(0x00030000) + std::string(28, '\0'), std::string()}) {
    if (other.empty())
      f.Drop = {"post"};
    else
      f.Tables["post"] = other;
    FFace = std::make_unique<TSfntFontData>(f.Build());
    FReader.GetPostScriptNames(*FFace, *map, chars, names);
    EXPECT_EQ(names, std::vector<std::string>(6));
  }
}

}  // namespace
}  // namespace folium

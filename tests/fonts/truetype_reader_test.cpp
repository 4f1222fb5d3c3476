/*
 * Checks the layers beneath TrueType subsetting with tiny inputs built in memory: the byte stream,
 * the tag keys, the reader and the table directory of a face. Reader tests hand a font over
 * through Load, then either open a table by name, which copies it into the reader's page stream,
 * or ask for a glyph range or the character map. Reads, seeks and skips on an opened table share
 * that stream's single position. Damaged input mostly ends in clamped positions, zeros, empty
 * strings or a null map, whereas a face that cannot be opened at all throws EFormatError.
 */
#include <gtest/gtest.h>

#include <folium/core/exception.h>

#include "fonts/font_builder.h"
#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

namespace folium {
namespace {

using test::BE16;
using test::BE32;

// An offset from soEnd counts backwards, so 4 from the end of ten bytes lands on 6 and -1 would
// land on 11, which is clamped to 10. From soCurrent the offset is added to the start: 3 + 4 gives
// 7, and 3 - 5 is clamped to 0.
TEST(TPDFStream, SeekFromEachOriginIsClamped) {
  struct Case {
    int64_t start, offset;
    TSeekOrigin origin;
    int64_t expected;
  };
  const Case cases[] = {
      {3, 0, TSeekOrigin::soEnd, 10},      {3, 4, TSeekOrigin::soEnd, 6},
      {3, 11, TSeekOrigin::soEnd, 0},      {3, -1, TSeekOrigin::soEnd, 10},
      {3, 4, TSeekOrigin::soCurrent, 7},   {3, -5, TSeekOrigin::soCurrent, 0},
      {3, 20, TSeekOrigin::soBeginning, 10}, {3, -2, TSeekOrigin::soBeginning, 0},
  };
  for (const auto& c : cases) {
    TPDFStream s("0123456789");
    s.Seek(c.start, TSeekOrigin::soBeginning);
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.start << " " << c.offset;
    EXPECT_EQ(s.Position(), c.expected);
  }
}

TEST(TPDFStream, WriteCutsOffTheRestAndReadsStopAtTheEnd) {
  TPDFStream s("0123456789");
  s.Seek(3, TSeekOrigin::soBeginning);
  // Writing in the middle truncates: two bytes at position 3 leave a stream of five, and the old
  // "56789" is gone.
  EXPECT_EQ(s.Write("ab", 2), 2);
  EXPECT_EQ(s.DataString(), "012ab");
  EXPECT_EQ(s.Position(), 5);
  s.Seek(3, TSeekOrigin::soBeginning);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  EXPECT_EQ(s.Read(buf, 8), 0);
  s.Seek(1, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.ReadString(100), "12ab");
  // The read before this left the position at 5, so shrinking to two bytes must also pull it back
  // to 2.
  s.SetSize(2);
  EXPECT_EQ(s.DataString(), "01");
  EXPECT_EQ(s.Position(), 2);
}

// NameToKey puts the first character in the lowest byte ('c' is 0x63), NameToKeySwap in the
// highest, which is the order MakeTag uses. MakeTag pads a short name with spaces, and NameToKey
// looks at the first four characters only.
TEST(TagKeys, ByteOrders) {
  EXPECT_EQ(SwapInt(0x11223344u), 0x44332211u);
  EXPECT_EQ(NameToKey("cmap"), 0x70616D63u);
  EXPECT_EQ(NameToKeySwap("cmap"), 0x636D6170u);
  EXPECT_EQ(NameToKeySwap("cvt "), MakeTag("cvt"));
  EXPECT_EQ(NameToKey(""), 0u);
  EXPECT_EQ(NameToKey("glyfXYZ"), NameToKey("glyf"));
}

class ReaderTest : public ::testing::Test {
 protected:
  // The reader is given a plain pointer, so each new face must be set on it at once: the
  // assignment has already destroyed the previous face.
  void Load(const std::map<std::string, std::string>& tables) {
    FFace = std::make_unique<TSfntFontData>(test::BuildSfnt(tables));
    FReader.SetFontData(FFace.get());
  }
  // Declared before FReader so that it is destroyed after it, and the reader's pointer stays valid
  // for the reader's whole life.
  std::unique_ptr<TSfntFontData> FFace;
  TTrueTypeReader FReader;
};

TEST_F(ReaderTest, NumbersAreBigEndianAndMissingBytesReadAsZero) {
  // The literals are split after \x03 because a, b and c are hex digits and would otherwise be
  // taken into the escape. The second length byte claims five characters where two remain.
  Load({{"test", std::string("\x12\x34\x56\x78\x9A", 5)}, {"strs", std::string("\x03" "abc" "\x05" "xy", 7)}});
  ASSERT_TRUE(FReader.OpenTtf("test"));
  EXPECT_EQ(FReader.SizeTtf(), 5);
  EXPECT_EQ(FReader.ReadTtfDWord(), 0x12345678u);
  EXPECT_EQ(FReader.ReadTtfWord(), 0x9A00);  // the last byte, then a missing one
  // A read that runs out stops at the end: the word began at 4 but the position is 5, not 6.
  EXPECT_EQ(FReader.PosTtf(), 5);
  EXPECT_EQ(FReader.ReadTtfWord(), 0);
  FReader.SeekTtf(1);
  FReader.SkipTtf(2);
  EXPECT_EQ(FReader.ReadTtfWord(), 0x789A);
  FReader.SkipTtf(-100);
  EXPECT_EQ(FReader.PosTtf(), 0);

  ASSERT_TRUE(FReader.OpenTtf("strs"));
  EXPECT_EQ(FReader.ReadTtfShortString(), "abc");
  EXPECT_EQ(FReader.ReadTtfShortString(), "xy");  // cut short by the end
  EXPECT_EQ(FReader.ReadTtfShortString(), "");
}

TEST_F(ReaderTest, OpeningAMissingTableKeepsTheBuffer) {
  Load({{"test", "abcd"}, {"void", ""}});
  ASSERT_TRUE(FReader.OpenTtf("test"));
  FReader.SeekTtf(2);
  // A failed open must leave both the bytes and the position of the table opened before, as the
  // checks below show.
  EXPECT_FALSE(FReader.OpenTtf("none"));
  EXPECT_FALSE(FReader.OpenTtf("void"));  // an empty table counts as absent
  EXPECT_EQ(FReader.GetPageStream().DataString(), "abcd");
  EXPECT_EQ(FReader.PosTtf(), 2);
  FReader.SetFontData(nullptr);
  EXPECT_FALSE(FReader.OpenTtf("test"));
}

TEST_F(ReaderTest, WritesBuildTheBuffer) {
  Load({});
  FReader.NewPageStream();
  FReader.WriteTtfWord(0x0102);
  FReader.WriteTtfDWord(0x03040506);
  // The size argument decides how much is written, not the text: "xyz" is cut to two bytes, and
  // "q" is filled up to three with zeros.
  FReader.WriteTtf("xyz", 2);
  FReader.WriteTtf("q", 3);
  FReader.WriteTtfString("AB");
  FReader.WriteTtfUnicode("Te");
  // The explicit length of 17 is needed because the expected bytes contain zeros. WriteTtfUnicode
  // contributes two bytes per character, high byte first.
  EXPECT_EQ(FReader.GetPageStream().DataString(), std::string("\1\2\3\4\5\6xyq\0\0AB\0T\0e", 17));
}

// A range that overruns the table yields nothing, not its available part: 8 + 3 passes the ten
// bytes, so "89" is not returned. The last case has an offset and size whose sum does not fit in
// 32 bits.
TEST_F(ReaderTest, GlyphRangesComeWholeOrNotAtAll) {
  Load({{"glyf", "0123456789"}});
  struct Case {
    int32_t offset, size;
    std::string expected;
  };
  const Case cases[] = {{2, 3, "234"}, {0, 10, "0123456789"}, {8, 3, ""}, {0, 0, ""},
                        {5, -1, ""},   {-1, 2, ""},          {10, 1, ""}, {INT32_MAX, INT32_MAX, ""}};
  for (const auto& c : cases) EXPECT_EQ(FReader.ReadTtfGlyf(c.offset, c.size), c.expected) << c.offset;
}

// Each subtable maps 'A' to its own glyph, telling which one was parsed.
std::string MapAto(uint16_t glyph) { return test::Cmap4({{0x41, 0x41, static_cast<uint16_t>(glyph - 0x41), {}}}); }

// Platform 3 with encoding 1 is chosen wherever it stands; failing that, the first platform 3
// record in directory order. A map for platform 0 alone gives a null result.
TEST_F(ReaderTest, TheWindowsUnicodeSubtableWins) {
  struct Case {
    std::vector<test::TCmapRecord> records;
    int32_t glyphOfA;  // -1: no map
  };
  const Case cases[] = {
      {{{0, 3, MapAto(7)}, {3, 0, MapAto(8)}, {3, 1, MapAto(9)}}, 9},
      {{{0, 3, MapAto(7)}, {3, 0, MapAto(8)}}, 8},
      {{{3, 0, MapAto(8)}, {3, 10, MapAto(5)}}, 8},  // the first other Windows map
      {{{3, 10, MapAto(5)}, {3, 0, MapAto(8)}}, 5},
      {{{0, 3, MapAto(7)}}, -1},
      {{}, -1},
  };
  for (const auto& c : cases) {
    Load({{"cmap", test::CmapTable(c.records)}});
    auto map = FReader.ParseTtfCmapSection();
    if (c.glyphOfA < 0) {
      EXPECT_EQ(map, nullptr);
    } else {
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->Count(), 1);
      EXPECT_EQ(map->Get(0x41), c.glyphOfA);
    }
  }
}

// Glyph numbers are computed modulo 65536. In the second segment the delta is added to the array's
// values: 5 + 100 is 105, and 0xFFF0 + 100 is 0x10054, kept as 0x0054. Codes 0x31 and 0x32 get no
// entry, so seven remain in total.
TEST_F(ReaderTest, SegmentsWithDeltasAndGlyphArrays) {
  Load({{"cmap", test::CmapTable({{3, 1,
                                  test::Cmap4({
                                      {0x20, 0x22, static_cast<uint16_t>(3 - 0x20), {}},
                                      {0x30, 0x33, 100, {5, 0, 0xFFFF, 0xFFF0}},  // 0 and 0xFFFF: no glyph
                                      {0xFFF0, 0xFFF1, 0x20, {}},                  // wraps around 65536
                                      {0x50, 0x4F, 0, {}},                         // empty: end below start
                                  })}})}});
  auto map = FReader.ParseTtfCmapSection();
  ASSERT_NE(map, nullptr);
  const std::pair<int32_t, int32_t> expected[] = {{0x20, 3},   {0x21, 4},      {0x22, 5},
                                                  {0x30, 105}, {0x33, 0x0054}, {0xFFF0, 0x10}, {0xFFF1, 0x11}};
  ASSERT_EQ(map->Count(), static_cast<int32_t>(std::size(expected)));
  for (int32_t i = 0; i < map->Count(); ++i) {
    // GetIndex takes a position and returns the code stored there, while Get takes a code and
    // returns its glyph, so this also checks the order of the entries.
    EXPECT_EQ(map->GetIndex(i), expected[i].first);
    EXPECT_EQ(map->Get(expected[i].first), expected[i].second);
  }
}

TEST_F(ReaderTest, MapsOtherThanFormat4AreNotUsed) {
  // A format 6 subtable that maps 0x41 to glyph 3; being under platform 3, encoding 1 does not
  // make it usable.
  Load({{"cmap", test::CmapTable({{3, 1, BE16(6) + BE16(10) + BE16(0) + BE16(0x41) + BE16(1) + BE16(3)}})}});
  EXPECT_EQ(FReader.ParseTtfCmapSection(), nullptr);
  Load({{"cmap", BE16(0) + BE16(1) + BE16(3) + BE16(1) + BE32(0x7FFFFFF0)}});  // offset past the table
  EXPECT_EQ(FReader.ParseTtfCmapSection(), nullptr);
  Load({{"head", "x"}});
  EXPECT_EQ(FReader.ParseTtfCmapSection(), nullptr);
}

TEST_F(ReaderTest, LyingSegmentCountsStayCheap) {
  // 32767 segments claimed in a few bytes: every missing number reads as 0.
  std::string sub = BE16(4) + BE16(0) + BE16(0) + BE16(0xFFFE);
  // The count field holds twice the number of segments, so 0xFFFE means 32767. The result is an
  // empty map, not null, because the subtable itself was found and has format 4.
  Load({{"cmap", test::CmapTable({{3, 1, sub}})}});
  auto map = FReader.ParseTtfCmapSection();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Count(), 0);

  // Segments that all cover every code: past four times the 65536 codes the
  // rest of the map is ignored, which bounds the work on damaged maps.
  std::vector<test::TCmapSegment> segments(4, {0, 0xFFFF, 1, {}});
  // The four segments before this one use up the limit of 4 * 65536 codes. Its delta of 2 would
  // send 0x41 to 0x43, so finding 0x42 below shows that it was ignored.
  segments.push_back({0, 0xFFFE, 2, {}});
  Load({{"cmap", test::CmapTable({{3, 1, test::Cmap4(segments)}})}});
  map = FReader.ParseTtfCmapSection();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Count(), 0xFFFF);  // 0xFFFF + 1 wraps to glyph 0: no entry
  EXPECT_EQ(map->Get(0x41), 0x42);
}

TEST(TSfntFontData, FacesOfACollectionAndDamagedDirectories) {
  const std::string a = test::BuildSfnt({{"aaaa", "first"}});
  const std::string b = test::BuildSfnt({{"aaaa", "second"}, {"bbbb", "xy"}});
  // A collection whose face offsets point at the two fonts; table offsets in
  // a collection count from the start of the file, so rebase them.
  auto rebase = [](std::string font, uint32_t by) {
    const uint16_t n = test::GetBE16(font, 4);
    for (uint16_t i = 0; i < n; ++i) {
      // The directory follows a 12-byte header in records of 16 bytes, with the table offset at
      // byte 8 of each: record 1 has its offset at 12 + 16 + 8 = 36.
      const size_t at = 12 + 16 * size_t{i} + 8;
      font.replace(at, 4, BE32(test::GetBE32(font, at) + by));
    }
    return font;
  };
  // Tag, version and face count take 12 bytes, and the two face offsets 8. The first font
  // therefore starts at 20, and both fonts must be rebased by exactly the offset listed for them.
  const uint32_t headSize = 12 + 8;
  std::string ttc = std::string("ttcf") + BE32(0x00010000) + BE32(2) + BE32(headSize) +
                    BE32(headSize + static_cast<uint32_t>(a.size()));
  ttc += rebase(a, headSize) + rebase(b, headSize + static_cast<uint32_t>(a.size()));
  TSfntFontData face1(ttc, 1);
  EXPECT_EQ(face1.FaceCount(), 2);
  EXPECT_EQ(face1.Table(MakeTag("aaaa")), "second");
  EXPECT_EQ(TSfntFontData(ttc, 0).Table(MakeTag("aaaa")), "first");
  EXPECT_THROW((TSfntFontData{ttc, 2}), EFormatError);
  EXPECT_THROW((TSfntFontData{a, 1}), EFormatError);

  char buf[4] = {};
  // A null buffer asks for the size. With a buffer, the count copied is returned, here the single
  // byte left after offset 1; an offset past the end or a missing table gives -1.
  EXPECT_EQ(face1.GetFontData(MakeTag("bbbb"), 0, nullptr, 0), 2);
  EXPECT_EQ(face1.GetFontData(MakeTag("bbbb"), 1, buf, 4), 1);
  EXPECT_EQ(buf[0], 'y');
  EXPECT_EQ(face1.GetFontData(MakeTag("bbbb"), 3, buf, 4), -1);
  EXPECT_EQ(face1.GetFontData(MakeTag("cccc"), 0, nullptr, 0), -1);

  EXPECT_THROW(TSfntFontData{b.substr(0, 30)}, EFormatError);  // directory cut short
  EXPECT_THROW(TSfntFontData{"OTTX" + b.substr(4)}, EFormatError);
  // A table past the end of the file is cut to what is there.
  const std::string cut = b.substr(0, b.size() - 8);
  // Padding makes "second" 8 bytes and "xy" 4, so dropping the last 8 removes "xy" entirely and
  // leaves four bytes of the first table.
  EXPECT_EQ(TSfntFontData(cut).Table(MakeTag("aaaa")), "seco");
  EXPECT_TRUE(TSfntFontData(cut).HasTable(MakeTag("bbbb")));
  // A table listed in the directory but left without data reports size 0, unlike a missing one,
  // which reports -1.
  EXPECT_EQ(TSfntFontData(cut).GetFontData(MakeTag("bbbb"), 0, nullptr, 0), 0);
}

}  // namespace
}  // namespace folium

#include <folium/fonts/font_manager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/platform/font.h>

#include "fonts/font_builder.h"
#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

#include "support/test_support.h"

namespace folium {
namespace {

std::string FileOf(const TPhysicalFont& face) {
  return std::filesystem::path(face.LogFont.FileName).filename().string();
}

// A registry of the Liberation and DejaVu fonts only, reset as a document starts.
class FontManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnumerateFonts(fm, *test::TestFontConfig());
    fm.Reset();
  }
  TFontManager fm;
};

TEST_F(FontManagerTest, RegistersFamiliesByStyleSlot) {
  std::vector<std::string> families;
  fm.AvailableFontFamilies(families);
  const std::vector<std::string> expected = {
      "DejaVuMathTeXGyre",    "DejaVuSans",      "DejaVuSansCondensed",  "DejaVuSansLight",
      "DejaVuSansMono",       "DejaVuSerif",     "DejaVuSerifCondensed", "LiberationMono",
      "LiberationSans",       "LiberationSansNarrow", "LiberationSerif"};
  EXPECT_EQ(families, expected);
  const TPhysicalFamily* sans = fm.Families.Find("liberationsans");
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(sans->Family, "Liberation Sans");
  const char* const uniqueNames[4] = {"LiberationSans", "LiberationSansBold", "LiberationSansItalic",
                                      "LiberationSansBoldItalic"};
  for (int32_t style = 0; style < 4; ++style) {
    const TPhysicalFont* face = sans->Physical[static_cast<size_t>(style)];
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->UniqueName, uniqueNames[style]);
    EXPECT_EQ(face->Style, style);
    EXPECT_EQ(face->FontType, kFontTypeTrueType);
    EXPECT_EQ(face->LogFont.Height, -10000);
    EXPECT_EQ(face->LogFont.OutPrecision, kOutPrecisionOutlineOnly);
    // Both Liberation releases are installed; the newer one is enumerated first and wins.
    EXPECT_NE(face->LogFont.FileName.find("/liberation2/"), std::string::npos);
  }
  const TPhysicalFamily* light = fm.Families.Find("DejaVuSansLight");
  ASSERT_NE(light, nullptr);
  EXPECT_NE(light->Physical[0], nullptr);
  EXPECT_EQ(light->Physical[1], nullptr);
}

TEST(TFontManager, RegistrationRules) {
  auto face = [](const char16_t* family, const char16_t* fullName, int32_t weight, bool italic, int32_t kind) {
    TEnumLogFont e;
    e.LogFont.FaceName = family;
    e.LogFont.Weight = weight;
    e.LogFont.Italic = italic ? 1 : 0;
    e.FullName = fullName;
    e.FontType = kind;
    return e;
  };
  TFontManager fm;
  const TEnumLogFont faces[] = {
      face(u"Fixed", u"Fixed Regular", 400, false, kFontTypeRaster),
      face(u"Fixed", u"Fixed Oblique", 400, true, kFontTypeRaster),    // italic raster: dropped
      face(u"Fixed", u"Fixed Bold", 700, false, kFontTypeRaster),      // bold raster: the regular slot
      face(u"Sample", u"Sample", 400, false, kFontTypeTrueType),
      face(u"Sample", u"Sample Two", 400, false, kFontTypeTrueType),   // slot taken: the first face wins
      face(u"Sample", u"Sample Semi", 600, false, kFontTypeTrueType),  // 600 counts as bold
      face(u"Other", u"Sample", 400, false, kFontTypeTrueType),        // unique name taken
      face(u"Empty", u"   ", 400, false, kFontTypeTrueType),           // no unique name
  };
  for (const auto& f : faces) fm.RegisterFont(f, "", f.FontType);
  EXPECT_EQ(fm.Families.Count(), 2);
  EXPECT_EQ(fm.Physicals.Count(), 4);
  const TPhysicalFamily* fixed = fm.Families.Find("Fixed");
  ASSERT_NE(fixed, nullptr);
  // The bold raster face checked the bold slot, found it empty, and replaced the regular face.
  EXPECT_EQ(fixed->Physical[0]->UniqueName, "FixedBold");
  EXPECT_EQ(fixed->Physical[1], nullptr);
  EXPECT_EQ(fixed->Physical[2], nullptr);
  EXPECT_EQ(fixed->Physical[0]->LogFont.OutPrecision, 0);
  const TPhysicalFamily* sample = fm.Families.Find("SAMPLE");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->Physical[0]->UniqueName, "Sample");
  EXPECT_EQ(sample->Physical[1]->UniqueName, "SampleSemi");
  EXPECT_EQ(fm.Families.Find("Other"), nullptr);
}

TEST(TFontManager, EmptyRegistryRaisesTheListIndexError) {
  TFontManager fm;
  try {
    fm.SelectFont("Arial", false, false);
    ADD_FAILURE() << "no error";
  } catch (const EFolium& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kFontUnavailable);
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
}

TEST_F(FontManagerTest, SameFamilyWrittenDifferentlyGivesTheSameLogicalFont) {
  TLogicalFont& a = fm.SelectFont("Times New Roman", true, false);
  TLogicalFont& b = fm.SelectFont("timesnewroman", true, false);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.Family, "Times New Roman");
  EXPECT_EQ(a.PhysFont->UniqueName, "LiberationSerifBold");
  EXPECT_TRUE(a.IsPrimary());
  EXPECT_NE(fm.Logicals.Find("1_Liberation Serif"), nullptr);
  EXPECT_EQ(fm.CurrentFont(), &a);
}

TEST_F(FontManagerTest, NamesResolveThroughAliasesThenArial) {
  struct TCase {
    const char* Requested;
    bool Bold, Italic;
    const char* UniqueName;
  };
  const TCase cases[] = {
      {"Liberation Sans", false, false, "LiberationSans"},
      {"Arial", false, true, "LiberationSansItalic"},
      {"Courier New", true, true, "LiberationMonoBoldItalic"},
      {"Helvetica", false, false, "LiberationSans"},
      {"No Such Family", true, false, "LiberationSansBold"},  // unknown: as Arial
      {"", false, false, "LiberationSans"},
  };
  for (const auto& c : cases) {
    const TLogicalFont& f = fm.SelectFont(c.Requested, c.Bold, c.Italic);
    EXPECT_EQ(f.PhysFont->UniqueName, c.UniqueName) << c.Requested;
    EXPECT_EQ(fm.ResolveFace(c.Requested, c.Bold, c.Italic).UniqueName, c.UniqueName) << c.Requested;
  }
  // A logical font keeps the name its first caller wrote.
  EXPECT_EQ(fm.SelectFont("Arial", false, true).Family, "Arial");
  EXPECT_EQ(fm.SelectFont("Courier New", true, true).Family, "Courier New");
}

// A platform font stands for the face the process's registry resolves its
// name and style to: the face a document is measured with.
TEST_F(FontManagerTest, PlatformFontsTakeTheRegistrysFace) {
  test::UseTestFonts();
  const struct {
    const char16_t* Name;
    TFontStyles Style;
    const char* File;
  } cases[] = {
      {u"No Such Family", TFontStyle::fsBold, "LiberationSans-Bold.ttf"},
      {u"Courier New", TFontStyle::fsBold | TFontStyle::fsItalic, "LiberationMono-BoldItalic.ttf"},
      {u"DejaVu Sans Light", TFontStyle::fsItalic, "DejaVuSans-ExtraLight.ttf"},
      {u"Helvetica", TFontStyle::fsUnderline, "LiberationSans-Regular.ttf"},
  };
  for (const auto& c : cases) {
    TFont font;
    font.SetName(c.Name);
    font.SetStyle(c.Style);
    const TLogFont record = font.GetLogFont();
    const TPhysicalFont& face = fm.ResolveFace(WideToAnsi(c.Name), c.Style.Contains(TFontStyle::fsBold),
                                               c.Style.Contains(TFontStyle::fsItalic));
    EXPECT_EQ(std::filesystem::path(record.FileName).filename(), c.File) << c.File;
    EXPECT_EQ(record.FileName, face.LogFont.FileName) << c.File;
    EXPECT_EQ(record.FaceIndex, face.LogFont.FaceIndex) << c.File;
  }
}

TEST_F(FontManagerTest, MissingStyleDerivesFromTheFamilysFirstFace) {
  TLogicalFont& bold = fm.SelectFont("DejaVu Sans Light", true, false);
  EXPECT_FALSE(bold.IsPrimary());
  EXPECT_EQ(bold.Style, 1);
  EXPECT_EQ(FileOf(*bold.PhysFont), "DejaVuSans-ExtraLight.ttf");
  TLogicalFont* regular = fm.Logicals.Find("0_DejaVu Sans Light");
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(bold.OrigFont, regular);
  EXPECT_TRUE(regular->IsPrimary());
  EXPECT_EQ(regular->PhysFont, bold.PhysFont);
  // Created on the way: only the derived font measured its space.
  EXPECT_EQ(regular->UsedChars.Count(), 0);
  EXPECT_EQ(bold.UsedChars.Count(), 1);
  // Selecting the regular style later finds the same font.
  EXPECT_EQ(&fm.SelectFont("DejaVu Sans Light", false, false), regular);
}

TEST_F(FontManagerTest, ResetLeavesArialWithTheSpaceOnly) {
  fm.SelectFont("DejaVu Sans", false, false);
  fm.StringWidth("abc");
  fm.Reset();
  EXPECT_EQ(fm.Logicals.Count(), 1);
  TLogicalFont* f = fm.CurrentFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Family, "Arial");
  EXPECT_EQ(f->Style, 0);
  EXPECT_EQ(f->PhysFont->UniqueName, "LiberationSans");
  ASSERT_EQ(f->UsedChars.Count(), 1);
  EXPECT_EQ(f->UsedChars.GetIndex(0), 32);
}

TEST_F(FontManagerTest, TheDefaultFontIsWrittenOnlyOnceUsed) {
  // After Reset the document selects, measures or draws in fonts of its own;
  // the default font (Arial, holding the space) is counted only when the
  // document used it as well.
  struct TCase {
    const char* Name;
    void (*Use)(TFontManager&);
    int32_t Fonts;  // fonts written, embedded or referenced
  };
  const TCase cases[] = {
      {"never", [](TFontManager&) {}, 1},
      {"selected", [](TFontManager& m) { m.SelectFont("Arial", false, false); }, 2},
      {"selected by an alias", [](TFontManager& m) { m.SelectFont("liberationsans", false, false); }, 2},
      {"measured in while current", [](TFontManager& m) { m.CharWidth(u' '); }, 2},
      {"made current", [](TFontManager& m) { m.SetCurrentFont(m.Logicals.Find("0_Liberation Sans")); }, 2},
      {"another style of its family", [](TFontManager& m) { m.SelectFont("Arial", true, false); }, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fm.Reset();
    c.Use(fm);
    fm.SelectFont("DejaVu Sans", false, false);
    fm.StringWidthW(u"abc");
    EXPECT_EQ(fm.PrepareForEmbedding(), c.Fonts);
    EXPECT_EQ(fm.PrepareForNative(), c.Fonts);
    EXPECT_EQ(fm.CurrentFont()->Family, "DejaVu Sans");
  }
}

TEST_F(FontManagerTest, WidthsInThousandthsOfAnEm) {
  // Liberation Sans (2048 units per em): A 1366, space 569, W 1933, i 455 units.
  struct TCase {
    const char16_t* Text;
    int32_t Width;
  };
  const TCase cases[] = {{u"", 0}, {u"A", 667}, {u"AA", 1334}, {u" ", 278}, {u"W", 944}, {u"iW", 1166}};
  for (const auto& c : cases) EXPECT_EQ(fm.StringWidthW(c.Text), c.Width);
  EXPECT_EQ(fm.StringWidth("A\xC9"), 667 + 667);  // Windows-1252 E acute, as wide as A in this face
  fm.SelectFont("DejaVu Sans", false, false);
  EXPECT_EQ(fm.CharWidth(u'A'), 684);  // 1401 units
}

TEST_F(FontManagerTest, EmptyStringRecordsNothing) {
  TLogicalFont& f = fm.SelectFont("DejaVu Sans", false, false);
  const int32_t before = f.UsedChars.Count();
  EXPECT_EQ(fm.StringWidthW(u""), 0);
  EXPECT_EQ(f.UsedChars.Count(), before);
  fm.StringWidthW(u"AA");
  EXPECT_EQ(f.UsedChars.Count(), before + 1);
  EXPECT_EQ(f.UsedChars.Get(u'A'), 684);
}

TEST_F(FontManagerTest, ControlCharacterTheFaceLacksIsMeasuredAndRecordedAsSpace) {
  TLogicalFont& f = *fm.CurrentFont();  // Liberation Sans, no glyph for the tab
  EXPECT_EQ(fm.CharWidth(0x09), 278);
  EXPECT_EQ(f.UsedChars.Get(0x09), 0);
  EXPECT_EQ(f.UsedChars.IndexOfIndex(0x09), -1);
  EXPECT_EQ(f.UsedChars.Get(32), 278);
  EXPECT_TRUE(fm.Warnings().empty());
}

TEST_F(FontManagerTest, CharacterTheFaceLacksComesFromAFallbackFaceOrIsTheMissingGlyphBox) {
  TLogicalFont& f = *fm.CurrentFont();  // Liberation Sans: no Arabic, no CJK
  // DejaVu Sans has the Arabic alef (569 units of 2048): measured and recorded there.
  EXPECT_EQ(fm.CharWidth(0x0627), 278);
  EXPECT_EQ(f.UsedChars.IndexOfIndex(0x0627), -1);
  TLogicalFont* alef = fm.FallbackFont(f, 0x0627);
  ASSERT_NE(alef, nullptr);
  EXPECT_EQ(alef->PhysFont->UniqueName, "DejaVuSans");
  EXPECT_EQ(alef->UsedChars.Get(0x0627), 278);
  EXPECT_EQ(fm.CurrentFont(), &f);  // measuring elsewhere leaves the current font
  // A bold request falls back to the bold face.
  TLogicalFont& bold = fm.SelectFont("Arial", true, false);
  fm.CharWidth(0x0627);
  ASSERT_NE(fm.FallbackFont(bold, 0x0627), nullptr);
  EXPECT_EQ(fm.FallbackFont(bold, 0x0627)->PhysFont->UniqueName, "DejaVuSansBold");
  fm.SelectFont("Arial", false, false);
  // No face here has CJK: the box of Liberation Sans (750 units of 1000), the
  // character kept under its own code, and a warning.
  EXPECT_EQ(fm.CharWidth(0x4E00), 750);
  EXPECT_EQ(f.UsedChars.Get(0x4E00), 750);
  EXPECT_EQ(fm.FallbackFont(f, 0x4E00), nullptr);
  // A supplementary-plane character is one character: the grinning face of DejaVu Sans.
  const int32_t grin = fm.StringWidthW(u"\U0001F600");
  const TLogicalFont* emoji = fm.FallbackFont(f, 0x1F600);
  ASSERT_NE(emoji, nullptr);
  EXPECT_EQ(emoji->PhysFont->UniqueName, "DejaVuSans");
  EXPECT_EQ(emoji->UsedChars.Get(0x1F600), grin);
  EXPECT_GT(grin, 0);
  EXPECT_EQ(fm.FallbackFont(f, 0xD83D), nullptr);
  // A variation selector no face has shows nothing.
  EXPECT_EQ(fm.CharWidth(0xFE0F), 0);
  EXPECT_EQ(f.UsedChars.IndexOfIndex(0xFE0F), -1);
  EXPECT_EQ(fm.Warnings(), (std::vector<std::string>{"No installed font can show U+4E00"}));
  fm.Reset();
  EXPECT_TRUE(fm.Warnings().empty());
}

// A symbol font: DejaVu Sans with a Windows symbol character map only, holding
// its 'A' (glyph 36) at 0xF041 and its 'B' (glyph 37) at 0xF042.
std::string WriteSymbolFont() {
  const auto source = TSfntFontData::LoadFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::map<std::string, std::string> tables;
  for (const char* tag : {"head", "hhea", "hmtx", "maxp", "OS/2", "post", "name", "glyf", "loca"})
    tables[tag] = std::string(source->Table(MakeTag(tag)));
  tables["cmap"] = test::CmapTable({{3, 0, test::Cmap4({{0xF041, 0xF042, static_cast<uint16_t>(36 - 0xF041), {}}})}});
  const std::string path = test::ScratchFile("symbol.ttf");
  test::WriteFile(path, test::BuildSfnt(tables));
  return path;
}

TEST_F(FontManagerTest, SymbolFontCharactersMoveOutOfThePrivateRange) {
  TEnumLogFont e;
  e.LogFont.FaceName = u"Symbol Test";
  e.LogFont.FileName = WriteSymbolFont();
  e.FullName = u"Symbol Test";
  fm.RegisterFont(e, "Symbol Test", kFontTypeTrueType);
  fm.SelectFont("Symbol Test", false, false);
  THashInt& map = fm.AvailableCharacters();
  ASSERT_EQ(map.Get(0xF041), 36);
  ASSERT_EQ(map.Get(0x41), 0);
  // The face has no space: the space of SelectFont went to its smallest character.
  EXPECT_EQ(fm.CurrentFont()->UsedChars.GetIndex(0), 0xF041);
  EXPECT_EQ(fm.CharWidth(0x41), 684);  // DejaVu's A, 1401 units
  EXPECT_EQ(map.Get(0x41), 36);
  EXPECT_EQ(map.Get(0xF041), 0);
  EXPECT_NE(map.IndexOfIndex(0xF041), -1);  // left as a zero entry
  EXPECT_EQ(fm.CurrentFont()->UsedChars.Get(0x41), 684);
  // Later measurements find the character directly.
  EXPECT_EQ(fm.CharWidth(0x42), 686);  // DejaVu's B, 1405 units
  EXPECT_EQ(map.Get(0x42), 37);
}

// Measures count characters of DejaVu Sans besides the space, all distinct.
void UseCharacters(TFontManager& fm, int32_t count) {
  THashInt& map = fm.AvailableCharacters();
  for (int32_t i = 0, used = 0; used < count; ++i) {
    const int32_t code = map.GetIndex(i);
    if (code == 32 || code > 0xFFFF) continue;
    fm.CharWidth(code);
    ++used;
  }
}

TEST_F(FontManagerTest, MoreThan255CharactersSplitIntoSubsets) {
  fm.SelectFont("Arial", false, false);  // the document uses the default font too
  TLogicalFont& f = fm.SelectFont("DejaVu Sans", false, false);
  UseCharacters(fm, 255);
  ASSERT_EQ(f.UsedChars.Count(), 256);
  // 0_DejaVu Sans (two subsets) sorts before 0_Liberation Sans (Arial, the space).
  EXPECT_EQ(fm.PrepareForEmbedding(), 3);
  struct TCase {
    int32_t Index;
    const char* Name;
    int32_t First, Count;
  };
  const TCase cases[] = {{0, "F1", 0, 255}, {1, "F1-2", 255, 1}, {2, "F2", 0, 1}};
  for (const auto& c : cases) {
    TLogicalFont* p = fm.PreparedFont(c.Index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->InternalName, c.Name);
    EXPECT_EQ(p->SubsetFirst, c.First);
    EXPECT_EQ(p->SubsetCount, c.Count);
    EXPECT_TRUE(p->Embedded);
  }
  EXPECT_EQ(fm.PreparedFont(0), &f);
  EXPECT_EQ(fm.PreparedFont(3), nullptr);
  EXPECT_EQ(fm.PreparedFont(-1), nullptr);
}

TEST_F(FontManagerTest, EmbeddingMergesDerivedFontsAndReferencingKeepsThem) {
  fm.SelectFont("Arial", false, false);  // the document uses the default font too
  TLogicalFont& regular = fm.SelectFont("DejaVu Sans Light", false, false);
  fm.StringWidthW(u"ab");
  TLogicalFont& bold = fm.SelectFont("DejaVu Sans Light", true, false);
  fm.StringWidthW(u"bc");
  ASSERT_EQ(bold.OrigFont, &regular);

  // Referenced by name: regular and bold are fonts of their own, in key order.
  EXPECT_EQ(fm.PrepareForNative(), 3);  // 0_DejaVu Sans Light, 0_Liberation Sans, 1_DejaVu Sans Light
  EXPECT_EQ(fm.PreparedFont(0), &regular);
  EXPECT_EQ(fm.PreparedFont(2), &bold);
  EXPECT_EQ(bold.InternalIndex, 3);
  EXPECT_FALSE(bold.Embedded);
  EXPECT_EQ(regular.UsedChars.Count(), 3);  // space, a, b: untouched

  // Embedded: the bold font is drawn with the regular subset, which holds both sets.
  EXPECT_EQ(fm.PrepareForEmbedding(), 2);
  EXPECT_EQ(regular.UsedChars.Count(), 4);  // space, a, b, c
  EXPECT_EQ(fm.PreparedFont(0), &regular);
  EXPECT_EQ(regular.InternalIndex, 1);
  EXPECT_EQ(fm.PreparedFont(1)->PhysFont->UniqueName, "LiberationSans");
  EXPECT_EQ(fm.PreparedFont(2), nullptr);
}

TEST_F(FontManagerTest, TableReaderReadsTheCurrentFace) {
  fm.SelectFont("DejaVu Sans", false, false);
  ASSERT_TRUE(fm.Reader().OpenTtf("head"));
  EXPECT_EQ(fm.Reader().SizeTtf(), 54);
  fm.Reader().SeekTtf(12);
  EXPECT_EQ(fm.Reader().ReadTtfDWord(), 0x5F0F3CF5u);
  // A face measured for the first time reads its character map without touching
  // the table buffer.
  fm.SelectFont("Liberation Mono", false, false);
  EXPECT_EQ(fm.Reader().SizeTtf(), 54);
  EXPECT_EQ(fm.Reader().PosTtf(), 16);
  ASSERT_TRUE(fm.Reader().OpenTtf("hhea"));
  fm.Reader().SeekTtf(34);
  uint8_t direct[2] = {};
  ASSERT_EQ(fm.FontHandle()->GetFontData(MakeTag("hhea"), 34, direct, 2), 2);
  EXPECT_EQ(fm.Reader().ReadTtfWord(), (direct[0] << 8) | direct[1]);  // numberOfHMetrics of Liberation Mono
  EXPECT_NE(direct[0] | direct[1], 0);
}

TEST_F(FontManagerTest, EmbeddedSubsetCarriesTaggedNameProgramNamesAndWidths) {
  fm.SelectFont("Arial", false, false);  // the document uses the default font too
  TLogicalFont& f = fm.SelectFont("DejaVu Sans", false, false);
  fm.StringWidthW(u"cab\u20AC");
  ASSERT_EQ(fm.PrepareForEmbedding(), 2);
  ASSERT_EQ(fm.PreparedFont(0), &f);
  std::string name, body;
  std::vector<std::string> post;
  THashInt widths;
  fm.GetSubset(f, name, body, post, widths);
  EXPECT_EQ(name, "AAAAAA+DejaVuSans");
  EXPECT_EQ(post, (std::vector<std::string>{"space", "a", "b", "c", "Euro"}));
  ASSERT_EQ(widths.Count(), 5);
  EXPECT_EQ(widths.Get(32), 318);  // the space, code 32
  EXPECT_EQ(widths.Get(33), f.UsedChars.Get(u'a'));
  EXPECT_EQ(widths.Get(36), f.UsedChars.Get(0x20AC));
  // A program of the five glyphs, nothing else.
  const TSfntFontData program(body);
  const std::string_view maxp = program.Table(MakeTag("maxp"));
  ASSERT_GE(maxp.size(), 6u);
  EXPECT_EQ((static_cast<uint8_t>(maxp[4]) << 8) | static_cast<uint8_t>(maxp[5]), 6);  // .notdef and five
  EXPECT_FALSE(program.HasTable(MakeTag("OS/2")));
  EXPECT_EQ(body.substr(0, 4), std::string("\0\1\0\0", 4));
}

TEST_F(FontManagerTest, LaterSubsetsAreTaggedByNumber) {
  TLogicalFont& f = fm.SelectFont("DejaVu Sans", false, false);
  UseCharacters(fm, 255);
  fm.PrepareForEmbedding();
  ASSERT_EQ(fm.PreparedFont(1), &f);
  std::string name, body;
  std::vector<std::string> post;
  THashInt widths;
  fm.GetSubset(f, name, body, post, widths);
  EXPECT_EQ(name, "AAAAAB+DejaVuSans");
  EXPECT_EQ(post.size(), 1u);
  EXPECT_EQ(widths.Count(), 1);
  EXPECT_EQ(widths.Get(33), f.UsedChars.GetValueAt(255));  // code 32 is kept for a space
}

TEST_F(FontManagerTest, ReferencedFontsAreNamedWithTheStyleTheFaceLacks) {
  fm.SelectFont("DejaVu Sans Light", false, false);
  fm.StringWidthW(u"a");
  TLogicalFont& bold = fm.SelectFont("DejaVu Sans Light", true, true);
  fm.StringWidthW(u"b\u4E00");  // no face has the last one: drawn as the box
  const int32_t count = fm.PrepareForNative();
  TLogicalFont* found = nullptr;
  for (int32_t i = 0; i < count && !found; ++i)
    if (fm.PreparedFont(i) == &bold) found = &bold;
  ASSERT_NE(found, nullptr);
  std::string name, body = "x";
  std::vector<std::string> post;
  THashInt widths;
  fm.GetSubset(bold, name, body, post, widths);
  EXPECT_EQ(name, "DejaVuSansExtraLight,BoldItalic");
  EXPECT_TRUE(body.empty());
  // The face's own glyph names; the character it lacks is named after itself.
  EXPECT_EQ(post, (std::vector<std::string>{"space", "b", "uni4E00"}));
  EXPECT_EQ(widths.Count(), 3);
}

TEST_F(FontManagerTest, RasterFacesAreMeasuredWithoutAMapAndDrawnWithTheirOriginal) {
  // A raster entry; its face is opened with outline precision, here DejaVu Sans.
  TEnumLogFont e;
  e.LogFont.FaceName = u"Raster Test";
  e.LogFont.FileName = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  e.FullName = u"Raster Test";
  e.FontType = kFontTypeRaster;
  fm.RegisterFont(e, "Raster Test", kFontTypeRaster);
  fm.SelectFont("Arial", false, false);  // the document uses the default font too
  TLogicalFont& regular = fm.SelectFont("Raster Test", false, false);
  EXPECT_EQ(fm.StringWidthW(u"A"), 684);
  TLogicalFont& bold = fm.SelectFont("Raster Test", true, false);
  // No character map is consulted: a character the face lacks is asked for as it
  // is, and the failure counts as one em.
  EXPECT_EQ(fm.CharWidth(0x4E00), 1000);
  EXPECT_EQ(bold.UsedChars.Get(0x4E00), 1000);

  // Referenced by name, the derived raster font is still drawn with its original.
  const int32_t count = fm.PrepareForNative();
  EXPECT_EQ(count, 2);  // 0_Liberation Sans (Arial) and 0_Raster Test
  EXPECT_EQ(regular.UsedChars.Get(0x4E00), 1000);
  EXPECT_EQ(bold.InternalIndex, 0);
  TLogicalFont* prepared = fm.PreparedFont(1);
  ASSERT_EQ(prepared, &regular);
  std::string name, body = "x";
  std::vector<std::string> post;
  THashInt widths;
  fm.GetSubset(regular, name, body, post, widths);
  EXPECT_EQ(name, "AAAAAA+RasterTest");
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(post, (std::vector<std::string>{"space", "A", "uni4E00"}));
  EXPECT_EQ(widths.Get(34), 1000);
}

TEST(FontManagerGlobal, ProcessWideRegistryCanBeRebuiltFromAConfiguration) {
  test::UseTestFonts();
  TFontManager& fm = FontManager();
  EXPECT_EQ(&fm, &FontManager());
  EXPECT_EQ(fm.Families.Count(), 11);
  EXPECT_FALSE(SystemFontFaces().empty());
  fm.Reset();
  EXPECT_EQ(fm.CurrentFont()->PhysFont->UniqueName, "LiberationSans");
}

TEST(FontManagerFunctions, StyleAndNameHelpers) {
  EXPECT_EQ(FontStyleFromFlags(false, false), 0);
  EXPECT_EQ(FontStyleFromFlags(true, false), 1);
  EXPECT_EQ(FontStyleFromFlags(false, true), 2);
  EXPECT_EQ(FontStyleFromFlags(true, true), 3);
  EXPECT_EQ(RemoveSpaces(" Times New  Roman "), "TimesNewRoman");
  EXPECT_EQ(StyleSuffix[3], ",BoldItalic");
  TNameLess less;
  EXPECT_FALSE(less("ARIAL", "arial"));
  EXPECT_FALSE(less("arial", "ARIAL"));
  EXPECT_TRUE(less("Arial", "arialblack"));
}

}  // namespace
}  // namespace folium

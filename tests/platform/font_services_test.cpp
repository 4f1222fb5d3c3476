/*
 * Exercises the font layer against the real Liberation and DejaVu faces installed on the machine.
 * The tests go from the outside in: listing the faces of a configuration, matching names and
 * aliases, opening one face as a handle, and then the TFont object that resolves its properties to
 * such a handle. Handle tests read widths, raw tables, metrics and bitmaps through the same opened
 * face, and the metrics are also recomputed from its raw tables. The test that redirects
 * FONTCONFIG_FILE changes state of the whole process, so it puts the variable back before it
 * checks its results.
 */
#include <folium/platform/font_services.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/platform/font.h>

#include "core/byte_reader.h"

#include "support/test_support.h"

namespace folium {
namespace {

// Both paths end in a slash because the tests append bare file names to them.
const std::string kLiberation2 = "/usr/share/fonts/truetype/liberation2/";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Returns a pointer into the caller's vector, so the vector must outlive the result and stay
// unchanged meanwhile. If several faces share a full name the first one wins; null means that no
// face has it.
const TEnumLogFont* FindFace(const std::vector<TEnumLogFont>& faces, std::u16string_view fullName) {
  for (const auto& f : faces)
    if (f.FullName == fullName) return &f;
  return nullptr;
}

TEST(TFontConfig, EnumeratesEveryFaceOfTheGivenDirectoriesOnly) {
  const auto faces = test::TestFontConfig()->EnumerateFaces();
  // The expected count is taken from disk, so it follows whatever is installed. directory_iterator
  // does not descend into subfolders, and it throws if a directory is missing, which fails the
  // test.
  size_t files = 0;
  for (const char* dir : {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2",
                          "/usr/share/fonts/truetype/dejavu"})
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".ttf") ++files;
  // A longer list would point to faces from elsewhere or to duplicates, a shorter one to skipped
  // files. The comparison relies on each .ttf file holding one face.
  EXPECT_EQ(faces.size(), files);
  for (const auto& f : faces) {
    EXPECT_EQ(f.FontType, kFontTypeTrueType) << f.LogFont.FileName;
    // With position 0, rfind can match only at the start of the string, so this is a prefix test.
    EXPECT_TRUE(f.LogFont.FileName.rfind("/usr/share/fonts/truetype/", 0) == 0) << f.LogFont.FileName;
  }
  // Family order, and the newer release of a face before the older one.
  for (size_t i = 1; i < faces.size(); ++i) EXPECT_LE(faces[i - 1].LogFont.FaceName, faces[i].LogFont.FaceName);
  // The search stops at the first hit, so it shows which of several faces with this full name is
  // listed first: it must be the one from liberation2.
  const auto first = std::find_if(faces.begin(), faces.end(),
                                  [](const TEnumLogFont& f) { return f.FullName == u"Liberation Sans"; });
  // The iterator is dereferenced next, so a failed search has to end the test here.
  ASSERT_NE(first, faces.end());
  EXPECT_EQ(first->LogFont.FileName, kLiberation2 + "LiberationSans-Regular.ttf");
}

TEST(TFontConfig, NamesWeightsAndItalicAsTheFaceDeclaresThem) {
  // Kept in a local because FindFace hands out pointers into this list.
  const auto faces = test::TestFontConfig()->EnumerateFaces();
  struct TCase {
    std::u16string FullName;
    std::u16string Family;
    int32_t Weight;
    uint8_t Italic;
  };
  // An oblique face must report Italic 1 just as a bold italic one does, and its weight stays 400.
  const TCase cases[] = {
      {u"Liberation Sans", u"Liberation Sans", 400, 0},
      {u"Liberation Sans Bold Italic", u"Liberation Sans", 700, 1},
      {u"DejaVu Sans Oblique", u"DejaVu Sans", 400, 1},
      // The legacy family, as Windows groups it, not the typographic one.
      {u"DejaVu Sans ExtraLight", u"DejaVu Sans Light", 200, 0},
      {u"DejaVu Serif Condensed Bold", u"DejaVu Serif Condensed", 700, 0},
  };
  for (const auto& c : cases) {
    const TEnumLogFont* f = FindFace(faces, c.FullName);
    ASSERT_NE(f, nullptr) << WideToUtf8(c.FullName);
    EXPECT_EQ(f->LogFont.FaceName, c.Family) << WideToUtf8(c.FullName);
    EXPECT_EQ(f->LogFont.Weight, c.Weight) << WideToUtf8(c.FullName);
    EXPECT_EQ(f->LogFont.Italic, c.Italic) << WideToUtf8(c.FullName);
  }
}

// Looks for one expected name in each list instead of comparing whole lists, as other aliases may
// be present too. The Times New Roman case also checks that a name does not come back as its own
// alias.
TEST(MetricAliases, FollowFontconfigsRulesOnly) {
  const auto arial = MetricAliases("Arial");
  EXPECT_NE(std::find(arial.begin(), arial.end(), "Liberation Sans"), arial.end());
  const auto times = MetricAliases("Times New Roman");
  EXPECT_NE(std::find(times.begin(), times.end(), "Liberation Serif"), times.end());
  EXPECT_EQ(std::find(times.begin(), times.end(), "Times New Roman"), times.end());
  // No generic fallback: an unknown name has no alias.
  EXPECT_TRUE(MetricAliases("No Such Family").empty());
  EXPECT_TRUE(MetricAliases("").empty());
}

// Results go to the nearest integer and ties move away from zero on both sides: 10 * 96 / 72 =
// 13.33 gives 13, -13 * 72 / 96 = -9.75 gives -10, and 3 * 1 / -2 = -1.5 gives -2. A zero divisor
// yields -1 instead of trapping, but -1 alone does not prove an error, since -1 * 1 / 2 returns it
// too.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct TCase {
    int32_t A, B, C, Result;
  };
  const TCase cases[] = {{10, 96, 72, 13}, {-13, 72, 96, -10}, {12, 96, 72, 16}, {1, 1, 2, 1},
                         {-1, 1, 2, -1},   {3, 1, -2, -2},     {7, 3, 0, -1},   {0, 5, 3, 0}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Result) << c.A << "*" << c.B << "/" << c.C;
}

// Opens a face by its path alone, with no configuration to search. A negative height asks for that
// em size, a positive one for that cell height.
std::unique_ptr<TFontHandle> OpenAt(const std::string& file, int32_t height) {
  TLogFont lf;
  lf.FileName = file;
  lf.Height = height;
  return TFontHandle::Create(lf);
}

// At height -10000 a width is the advance in ten-thousandths of an em. For 'A' in Liberation Sans,
// 1366 * 10000 / 2048 = 6669.92, so 6670 is expected; the space's 569 gives 2778.32 and thus 2778.
TEST(TFontHandle, AdvanceWidthsAtEm10000AreTheUnscaledAdvancesRounded) {
  // Unscaled advances (font units) as the faces' 'hmtx' tables hold them.
  struct TCase {
    std::string File;
    char16_t Code;
    int32_t Advance;  // units per em 2048
  };
  const TCase cases[] = {
      {kLiberation2 + "LiberationSans-Regular.ttf", u'A', 1366},
      {kLiberation2 + "LiberationSans-Regular.ttf", u' ', 569},
      {kLiberation2 + "LiberationSans-Regular.ttf", u'W', 1933},
      {kLiberation2 + "LiberationSans-Regular.ttf", u'i', 455},
      {kDejaVu + "DejaVuSans.ttf", u'A', 1401},
      {kDejaVu + "DejaVuSans.ttf", u'W', 2025},
      {kLiberation2 + "LiberationSerif-Bold.ttf", u'W', 2048},
  };
  for (const auto& c : cases) {
    auto face = OpenAt(c.File, -10000);
    // Starts at a value that none of the cases expects, so a call that reports success without
    // storing a width still fails the test.
    int32_t width = -1;
    ASSERT_TRUE(face->GetCharWidth(c.Code, width)) << c.File << " " << static_cast<int>(c.Code);
    EXPECT_EQ(width, static_cast<int32_t>(std::lround(c.Advance * 10000.0 / 2048))) << c.File << " " << char(c.Code);
  }
  auto face = OpenAt(kLiberation2 + "LiberationSans-Regular.ttf", -10000);
  int32_t width = 0;
  EXPECT_FALSE(face->GetCharWidth(u'\x4E00', width));  // no glyph: failure, not the missing-glyph box
}

TEST(TFontHandle, HandsOutRawTablesByTag) {
  auto face = OpenAt(kLiberation2 + "LiberationSans-Regular.ttf", -10000);
  // A null buffer with length 0 asks only for the table's size; a tag the face does not have
  // answers -1.
  EXPECT_EQ(face->GetFontData(MakeTag("hhea"), 0, nullptr, 0), 36);
  EXPECT_EQ(face->GetFontData(MakeTag("ZZZZ"), 0, nullptr, 0), -1);
  // The full 54 bytes are asserted because both fields checked below are read from this buffer.
  std::string head(54, '\0');
  ASSERT_EQ(face->GetFontData(MakeTag("head"), 0, head.data(), 54), 54);
  TByteReader r(head, "'head' table");
  EXPECT_EQ(r.U32BEAt(12), 0x5F0F3CF5u);  // magic number
  EXPECT_EQ(r.U16BEAt(18), 2048);          // unitsPerEm
  // A range running past the end is cut; an offset past the end fails.
  std::string tail(16, '\0');
  // 'hhea' has 36 bytes, so a read at 30 returns the 6 that remain although 16 were requested.
  // Offset 36 is exactly the end and returns 0, while 37 lies beyond it and returns -1, so a
  // caller can tell an exhausted table from a bad offset.
  EXPECT_EQ(face->GetFontData(MakeTag("hhea"), 30, tail.data(), 16), 6);
  EXPECT_EQ(face->GetFontData(MakeTag("hhea"), 36, tail.data(), 16), 0);
  EXPECT_EQ(face->GetFontData(MakeTag("hhea"), 37, tail.data(), 16), -1);
}

// Text metrics computed from the face's own tables, the way the platform defines them.
TTextMetric MetricsFromTables(TFontHandle& face, int32_t height) {
  // The first call gets the size, the second fills the buffer. The tag must exist in the face: a
  // -1 would become a huge size_t and constructing the string would throw.
  auto table = [&](const char* tag) {
    const int64_t size = face.GetFontData(MakeTag(tag), 0, nullptr, 0);
    std::string bytes(static_cast<size_t>(size), '\0');
    face.GetFontData(MakeTag(tag), 0, bytes.data(), static_cast<uint32_t>(size));
    return bytes;
  };
  const std::string head = table("head"), hhea = table("hhea"), os2 = table("OS/2");
  const TByteReader h(head), hh(hhea), o(os2);
  const double upem = h.U16BEAt(18);
  const double winAscent = o.U16BEAt(74), winDescent = o.U16BEAt(76);
  // These 'hhea' fields are signed, but the reader returns unsigned words. Without the cast a
  // negative descender would come out near 65536 and spoil the subtraction below.
  const double ascender = static_cast<int16_t>(hh.U16BEAt(4)), descender = static_cast<int16_t>(hh.U16BEAt(6));
  const double lineGap = static_cast<int16_t>(hh.U16BEAt(8));
  // The divisor depends on the sign: -13 means an em of 13 and scales by 13 / 2048, while 96 is
  // the whole cell and scales by 96 over the sum of the two win extents.
  const double scale = height < 0 ? -height / upem : height / (winAscent + winDescent);
  // For a cell height the em has to be worked back from the scale. For Liberation Sans at 96 it
  // comes to 86, which leaves the internal leading of 10 in the test table.
  const int32_t em = height < 0 ? -height : static_cast<int32_t>(std::lround(upem * scale));
  TTextMetric m;
  // Ascent and descent are rounded separately and then added, so the height can differ by a pixel
  // from the rounded sum.
  m.Ascent = static_cast<int32_t>(std::lround(winAscent * scale));
  m.Descent = static_cast<int32_t>(std::lround(winDescent * scale));
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = m.Height - em;
  // Only the part of the line gap that the win extents do not already cover counts, with zero as
  // the floor. Where both pairs of extents agree, a gap of 87 at em 16 is 87 * 16 / 2048 = 0.68,
  // which rounds to 1.
  m.ExternalLeading = static_cast<int32_t>(
      std::lround(std::max(0.0, lineGap - ((winAscent + winDescent) - (ascender - descender))) * scale));
  return m;
}

TEST(TFontHandle, TextMetricsFollowTheFacesTables) {
  struct TCase {
    std::string File;
    int32_t Height;
    TTextMetric Expected;  // height, ascent, descent, internal and external leading
  };
  const TCase cases[] = {
      {kLiberation2 + "LiberationSans-Regular.ttf", -13, {15, 12, 3, 2, 0}},
      {kLiberation2 + "LiberationSerif-Regular.ttf", -16, {17, 14, 3, 1, 1}},  // hhea lineGap 87 shows
      {kLiberation2 + "LiberationSans-Regular.ttf", 96, {96, 78, 18, 10, 3}},  // a cell height
      {kDejaVu + "DejaVuSans.ttf", -13, {15, 12, 3, 2, 0}},
  };
  for (const auto& c : cases) {
    auto face = OpenAt(c.File, c.Height);
    const TTextMetric m = face->GetTextMetrics();
    const TTextMetric t = MetricsFromTables(*face, c.Height);
    // Each result is compared with the literal row and with the recomputed values. If another
    // release of a font is installed, the literals may fail while the recomputed values still
    // agree.
    for (const TTextMetric* e : {&c.Expected, &t}) {
      EXPECT_EQ(m.Height, e->Height) << c.File << " " << c.Height;
      EXPECT_EQ(m.Ascent, e->Ascent) << c.File << " " << c.Height;
      EXPECT_EQ(m.Descent, e->Descent) << c.File << " " << c.Height;
      EXPECT_EQ(m.InternalLeading, e->InternalLeading) << c.File << " " << c.Height;
      EXPECT_EQ(m.ExternalLeading, e->ExternalLeading) << c.File << " " << c.Height;
    }
  }
}

TEST(TFontHandle, RendersOneCharacterBelowItsCellTop) {
  auto face = OpenAt(kLiberation2 + "LiberationSans-Regular.ttf", 96);
  const int32_t ascent = face->GetTextMetrics().Ascent;
  const TMonoBitmap i = face->RenderChar(u'I', 384, 192);
  ASSERT_EQ(i.Width, 384);
  ASSERT_EQ(i.Height, 192);
  // The box starts inverted, so the first inked pixel sets all four edges. If nothing is drawn,
  // bottom stays -1 and the baseline check fails.
  int32_t top = i.Height, bottom = -1, left = i.Width, right = -1;
  for (int32_t y = 0; y < i.Height; ++y)
    for (int32_t x = 0; x < i.Width; ++x)
      if (i.Ink(x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // A capital I: a bar standing on the baseline, as high as the face's capitals
  // (capHeight 1409 of 2048 units).
  EXPECT_EQ(bottom, ascent - 1);
  // With an em of 86 at this cell height the bar should be about 1409 / 2048 * 86 = 59.2 rows
  // high; the tolerance of one pixel absorbs the rounding to whole rows.
  EXPECT_NEAR(bottom - top + 1, 1409.0 / 2048 * face->EmHeight(), 1.0);
  EXPECT_LT(right - left + 1, 15);
  // A space has a glyph without an outline, so the bitmap must come back with no ink at all.
  const TMonoBitmap space = face->RenderChar(u' ', 384, 192);
  EXPECT_EQ(std::count(space.Pixels.begin(), space.Pixels.end(), 1), 0);
}

// The system configuration is the file FONTCONFIG_FILE names, with the fonts
// of its directories; where that file is missing (or names no cache
// directory), fontconfig's own fallbacks still give the installed fonts.
TEST(TFontConfig, SystemReadsTheConfigurationFileWithFallbacks) {
  // Null means the variable was not set, which restore must tell apart from an empty value. The
  // text is copied because a later setenv may invalidate what the pointer refers to.
  const char* saved = std::getenv("FONTCONFIG_FILE");
  const std::string savedValue = saved ? saved : "";
  auto restore = [&] {
    if (saved)
      setenv("FONTCONFIG_FILE", savedValue.c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
  };
  // Reduces the faces to the distinct directories they come from. std::unique drops only
  // neighbouring duplicates, hence the sort before it.
  auto filesOf = [](const std::vector<TEnumLogFont>& faces) {
    std::vector<std::string> files;
    for (const auto& f : faces) files.push_back(std::filesystem::path(f.LogFont.FileName).parent_path().string());
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
  };
  const std::string dir = test::ScratchDir() + "/system-config";
  std::filesystem::create_directories(dir);
  struct TCase {
    const char* Name;
    std::string Xml;  // empty: no file at all
    bool OnlyLiberation2;
  };
  const TCase cases[] = {
      {"with a cache directory",
       "<fontconfig><dir>/usr/share/fonts/truetype/liberation2</dir><cachedir>" + dir +
           "/cache</cachedir></fontconfig>",
       true},
      {"without a cache directory", "<fontconfig><dir>/usr/share/fonts/truetype/liberation2</dir></fontconfig>",
       true},
      {"missing", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The row's index names its file, 0.conf to 2.conf, so rows do not overwrite each other, and
    // the last path is one this test does not write.
    const std::string path = dir + "/" + std::to_string(&c - cases) + ".conf";
    if (!c.Xml.empty()) test::WriteFile(path, "<?xml version=\"1.0\"?>\n" + c.Xml + "\n");
    // The variable must be set before System() is called and stay set until the faces are listed,
    // so both calls happen before restore.
    setenv("FONTCONFIG_FILE", path.c_str(), 1);
    std::vector<std::string> files;
    try {
      files = filesOf(TFontConfig::System()->EnumerateFaces());
    } catch (...) {
      // The environment is shared with later tests in the process, so it is put back on the error
      // path too.
      restore();
      throw;
    }
    restore();
    // With a configuration file the list must match its one directory exactly. Without one, other
    // installed directories may appear as well, so only membership is checked.
    if (c.OnlyLiberation2) {
      EXPECT_EQ(files, std::vector<std::string>{"/usr/share/fonts/truetype/liberation2"});
    } else {
      // The fallback configuration's system font directories.
      EXPECT_NE(std::find(files.begin(), files.end(), "/usr/share/fonts/truetype/liberation2"), files.end());
    }
  }
}

TEST(TFontHandle, AFaceThatCannotBeOpenedIsFoundByNameOrFails) {
  TLogFont lf;
  lf.FileName = "/nonexistent/face.ttf";
  lf.FaceName = u"Liberation Sans";
  lf.Weight = kWeightBold;
  // The path cannot be opened, so the configuration is searched by family and weight; the bold
  // weight leads to the bold file and not the regular one.
  auto face = TFontHandle::Create(lf, test::TestFontConfig().get());
  EXPECT_EQ(std::filesystem::path(face->FileName()).filename(), "LiberationSans-Bold.ttf");
  // The same request against a configuration without directories has nothing to fall back on, and
  // the failure arrives as an exception, not as a null handle.
  const auto empty = TFontConfig::FromDirectories({}, test::ScratchDir() + "/cache");
  EXPECT_THROW(TFontHandle::Create(lf, empty.get()), EFolium);
}

// Sizes are points, 72 to the inch, and em heights are negative pixels: 10 * 96 / 72 = 13.33 gives
// -13, and 8 gives 10.67 and so -11. Going back, 13 * 72 / 96 = 9.75 rounds to 10, so the size
// survives the round trip.
TEST(TFont, SizeAndHeightOnA96DpiScreen) {
  TFont f;
  f.SetSize(10);
  EXPECT_EQ(f.GetHeight(), -13);
  EXPECT_EQ(f.GetSize(), 10);
  f.SetSize(8);
  EXPECT_EQ(f.GetHeight(), -11);
  f.SetHeight(-16);
  EXPECT_EQ(f.GetSize(), 12);
  f.SetHeight(96);  // a cell height reads as a negative size
  EXPECT_EQ(f.GetSize(), -72);
}

TEST(TFont, AssignCopiesEveryProperty) {
  test::UseTestFonts();
  TFont a;
  a.SetName(u"Liberation Serif");
  a.SetSize(14);
  a.SetStyle(TFontStyle::fsBold | TFontStyle::fsUnderline);
  a.SetColor(0x00336699);
  a.SetCharset(0);
  a.SetPitch(TFontPitch::fpFixed);
  TFont b;
  b.Assign(a);
  EXPECT_EQ(b.GetName(), u"Liberation Serif");
  EXPECT_EQ(b.GetHeight(), a.GetHeight());
  EXPECT_EQ(b.GetStyle(), a.GetStyle());
  EXPECT_EQ(b.GetColor(), 0x00336699);
  EXPECT_EQ(b.GetCharset(), 0);
  EXPECT_EQ(b.GetPitch(), TFontPitch::fpFixed);
  // Copy construction must carry the state as well, and the log font must reflect it: bold as the
  // weight, underline as 1, fixed pitch as 1.
  const TFont c = b;
  EXPECT_EQ(c.GetLogFont().Weight, kWeightBold);
  EXPECT_EQ(c.GetLogFont().Underline, 1);
  EXPECT_EQ(c.GetLogFont().PitchAndFamily, 1);
}

TEST(TFont, ResolvesItsNameLikeTheRegistryAndMeasuresAt96Dpi) {
  test::UseTestFonts();
  TFont f;
  f.SetName(u"Arial");  // served by Liberation Sans
  f.SetSize(10);
  EXPECT_EQ(std::filesystem::path(f.GetHandle().FileName()).filename(), "LiberationSans-Regular.ttf");
  // Size 10 becomes height -13, so taking the internal leading off the cell height must give 13
  // again.
  const TTextMetric m = GetTextMetrics(f);
  EXPECT_EQ(m.Height - m.InternalLeading, 13);  // the em height the layout measures with
  EXPECT_EQ(m.Descent, 3);
  // A handle for the upright face has already been fetched, so a style change must lead to a
  // different face on the next GetHandle. The same goes for the name change below, where italic is
  // still set.
  f.SetStyle(TFontStyle::fsItalic);
  EXPECT_EQ(std::filesystem::path(f.GetHandle().FileName()).filename(), "LiberationSans-Italic.ttf");
  f.SetName(u"DejaVu Sans Light");  // no italic face: the family's regular one
  EXPECT_EQ(std::filesystem::path(f.GetHandle().FileName()).filename(), "DejaVuSans-ExtraLight.ttf");
}

}  // namespace
}  // namespace folium

// Face validation: damaged copies of a good face, each made here, fail with a
// message naming the file and the problem, both directly and when a document
// uses the face; good faces (a collection among them) pass.

#include "fonts/face_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/platform/font.h>
#include <folium/platform/font_services.h>
#include <folium/platform/stream.h>

#include "fonts/sfnt_data.h"

#include "support/damaged_font.h"
#include "support/test_support.h"

namespace folium {
namespace {

using test::kGoodFace;

const struct {
  const char* kind;
  const char* problem;
} kDamage[] = {
    {"truncated glyf", "'loca' offsets reach past the end of 'glyf'"},
    {"loca past glyf", "'loca' offsets reach past the end of 'glyf' (glyph 36)"},
    {"glyph record", "glyph 36 in 'glyf' is damaged"},
    {"table past the end", "'hmtx' table lies past the end of the file"},
    {"file cut short", "table lies past the end of the file"},
    {"no cmap", "lacks the 'cmap' table"},
};

TEST(FaceCheck, DamagedFacesNameFileAndProblem) {
  for (const auto& d : kDamage) {
    TSfntFontData face(test::DamagedFace(d.kind));
    try {
      CheckFace(face, 0, "damaged.ttf");
      ADD_FAILURE() << d.kind << " passed";
    } catch (const EFormatError& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.Code(), TErrorCode::kFontUnavailable) << what;
      EXPECT_EQ(what.rfind("Font file \"damaged.ttf\" cannot be used: ", 0), 0u) << what;
      EXPECT_NE(what.find(d.problem), std::string::npos) << d.kind << ": " << what;
    }
  }
}

TEST(FaceCheck, GoodFacesPass) {
  for (const std::string& path : {kGoodFace, std::string("/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf")}) {
    const auto face = TSfntFontData::LoadFromFile(path);
    EXPECT_NO_THROW(CheckFace(*face, 0, path)) << path;
  }
  // Every face of a collection, when one is installed (fonts-wqy-microhei).
  const std::string ttc = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  if (std::filesystem::exists(ttc)) {
    const int32_t faces = TSfntFontData::LoadFromFile(ttc)->FaceCount();
    for (int32_t k = 0; k < faces; ++k) EXPECT_NO_THROW(CheckFace(*TSfntFontData::LoadFromFile(ttc, k), k, ttc));
  }
}

// A document set in a damaged face, with no other face installed to stand in,
// fails with the file's name instead of writing invisible text.
TEST(FaceCheck, DocumentInADamagedFaceFailsWhenNoFaceIsLeft) {
  const std::string scratch = test::ScratchDir();
  int n = 0, tested = 0;
  for (const auto& d : kDamage) {
    const std::string dir = scratch + "/" + std::to_string(++n);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/DejaVuSans.ttf";
    test::WriteFile(file, test::DamagedFace(d.kind));
    const auto config = TFontConfig::FromDirectories({dir}, dir + "/cache");
    RebuildFontManager(*config);
    if (FontManager().Families.Find("DejaVuSans") == nullptr) continue;  // fontconfig itself refused the file
    ++tested;
    try {
      TFolium folium;
      TFont font;
      font.SetName(u"DejaVu Sans");
      folium.GetDocument().GetSection(0)->AddText(u"Hello", font);
      TStringStream out;
      folium.GenerateToStream(out);
      ADD_FAILURE() << d.kind << ": the document was written";
    } catch (const EFolium& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.Code(), TErrorCode::kFontUnavailable) << d.kind << ": " << what;
      EXPECT_NE(what.find("Font file \"" + file + "\" cannot be used: "), std::string::npos) << d.kind << ": " << what;
      EXPECT_NE(what.find(d.problem), std::string::npos) << d.kind << ": " << what;
      EXPECT_NE(what.find("no other installed font can stand in for \"DejaVu Sans\""), std::string::npos) << what;
    }
  }
  EXPECT_GE(tested, 4);
  // Back to the fonts the other tests expect.
  test::UseTestFontsWithBitmapFace();
  test::UseTestFonts();
}

// The damage a document must survive: each kind is made from a good face and
// installed under the good face's file name.
const char* const kSurvived[] = {"truncated glyf", "loca past glyf", "table past the end"};

std::string ProblemOf(const std::string& kind) {
  for (const auto& d : kDamage)
    if (kind == d.kind) return d.problem;
  return "?";
}

const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A damaged face is passed over as if it were not installed: the text comes
// out, visible, in the face that stands in, never in the damaged one, and the
// document's warnings name the file.
TEST(FaceCheck, DocumentFallsBackFromADamagedFace) {
  const struct {
    const char* situation;
    const char* damagedFile;    // in the DejaVu folder
    const char* damagedFace;    // its name in the registry
    bool bold;                  // requested of DejaVu Sans
    std::vector<std::string> goodFiles;
    const char* servedBy;       // the embedded face's name
    const char* standIn;        // the family that stands in for DejaVu Sans, if another one does
  } kCases[] = {
      // No face of the family is left: Arial (Liberation Sans) stands in.
      {"family", "DejaVuSans.ttf", "DejaVuSans", false, {kLiberationSans}, "LiberationSans", "Liberation Sans"},
      // The family's regular face stands in for its damaged bold one.
      {"style", "DejaVuSans-Bold.ttf", "DejaVuSansBold", true, {kGoodFace, kLiberationSans}, "DejaVuSans", nullptr},
  };
  const std::string text = "Damaged fonts fall back";
  const std::string scratch = test::ScratchDir();
  int n = 0;
  for (const auto& c : kCases) {
    for (const char* kind : kSurvived) {
      const std::string label = std::string(c.situation) + ", " + kind;
      const std::string dir = scratch + "/" + std::to_string(++n);
      std::filesystem::create_directories(dir);
      const std::string damaged = dir + "/" + c.damagedFile;
      test::WriteFile(damaged, test::DamagedFace(kind, "/usr/share/fonts/truetype/dejavu/" + std::string(c.damagedFile)));
      for (const std::string& good : c.goodFiles)
        std::filesystem::copy_file(good, dir + "/" + std::filesystem::path(good).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
      RebuildFontManager(*TFontConfig::FromDirectories({dir}, dir + "/cache"));
      ASSERT_NE(FontManager().Physicals.Find(c.damagedFace), nullptr) << label << ": fontconfig refused the file";

      TFolium folium;
      TFont font;
      font.SetName(u"DejaVu Sans");
      font.SetSize(24);
      if (c.bold) font.SetStyle(TFontStyles{TFontStyle::fsBold});
      folium.GetDocument().GetSection(0)->AddText(Utf8ToWide(text), font);
      const std::string pdf = dir + "/out.pdf";
      folium.SetFileName(Utf8ToWide(pdf));
      folium.GenerateToFile();

      test::ExpectQpdfCheck(pdf);
      EXPECT_NE(test::Run({"pdftotext", pdf, "-"}).Output.find(text), std::string::npos) << label;
      const std::string fonts = test::Run({"pdffonts", pdf}).Output;
      EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+" + std::string(c.servedBy) + " +TrueType +\\S+ +yes yes yes")))
          << label << "\n" << fonts;
      EXPECT_FALSE(std::regex_search(fonts, std::regex("\\+" + std::string(c.damagedFace) + " ")))
          << label << "\n" << fonts;
      // Ink where the text stands: its glyphs are drawn.
      const test::TRaster page = test::RenderPage(pdf, 1);
      int ink = 0;
      for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) ink += page.Pixel(x, y) == 0x000000 ? 1 : 0;
      EXPECT_GT(ink, 200) << label;

      const std::vector<std::string>& warnings = folium.GetWarnings();
      ASSERT_EQ(warnings.size(), c.standIn ? 2u : 1u) << label;
      EXPECT_EQ(warnings[0].rfind("Font file \"" + damaged + "\" is damaged and was skipped: ", 0), 0u)
          << label << ": " << warnings[0];
      EXPECT_NE(warnings[0].find(ProblemOf(kind)), std::string::npos) << label << ": " << warnings[0];
      if (c.standIn) {
        EXPECT_EQ(warnings[1], "Font family \"DejaVu Sans\" is not available; \"" + std::string(c.standIn) +
                                   "\" stands in for it") << label;
      }
    }
  }
  test::UseTestFontsWithBitmapFace();
  test::UseTestFonts();
}

}  // namespace
}  // namespace folium

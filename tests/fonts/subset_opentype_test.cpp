// CFF-flavoured OpenType faces: subsets made by HarfBuzz keep .notdef as glyph
// 0 and map their characters; documents embed them as OpenType programs that
// poppler, mupdf and qpdf read, or refer to them by name.

#include "fonts/subset_opentype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/platform/font.h>
#include <folium/platform/font_services.h>

#include "fonts/sfnt_data.h"

#include "support/test_support.h"

namespace folium {
namespace {

// fonts-urw-base35 (name-keyed CFF) and fonts-noto-cjk (CID-keyed CFF in a collection).
const std::string kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const std::string kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TEST(OpenTypeSubset, KeepsNotdefAndMapsTheCharacters) {
  const auto face = TSfntFontData::LoadFromFile(kNimbus);
  ASSERT_TRUE(IsCffFace(*face));
  const std::vector<int32_t> chars = {'A', 'g', 0xE9, 0x20AC};
  const std::string program = SubsetOpenType(*face, 0, chars);
  ASSERT_EQ(program.substr(0, 4), "OTTO");
  // A copy of the whole face would also start with OTTO. The quarter-size bound shows that the
  // outlines of unused characters were left out.
  EXPECT_LT(program.size(), test::ReadFile(kNimbus).size() / 4);

  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face ft = nullptr;
  // FreeType reads the program in place, so the string has to stay alive and unchanged until
  // FT_Done_Face.
  ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(program.data()),
                               static_cast<FT_Long>(program.size()), 0, &ft),
            0);
  // One glyph for each of the four characters, plus .notdef.
  EXPECT_EQ(ft->num_glyphs, 5);
  char name[64] = {};
  ASSERT_EQ(FT_Get_Glyph_Name(ft, 0, name, sizeof name), 0);
  EXPECT_STREQ(name, ".notdef");
  for (int32_t c : chars) {
    const FT_UInt g = FT_Get_Char_Index(ft, static_cast<FT_ULong>(c));
    EXPECT_GT(g, 0u) << c;
    // No pixel size is set on this face, so the outline is loaded in font units.
    EXPECT_EQ(FT_Load_Glyph(ft, g, FT_LOAD_NO_SCALE), 0);
    // Holds because none of the four characters is blank; a space added to chars would have no
    // points and fail here.
    EXPECT_GT(ft->glyph->outline.n_points, 0) << c;
  }
  // The face goes first: FT_Done_FreeType also destroys the faces still open in the library, which
  // would leave ft dangling.
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);

  // TrueType faces are not CFF; CID-keyed CFF gives no program (it needs a CID font).
  EXPECT_FALSE(IsCffFace(*TSfntFontData::LoadFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
  // The CJK collection is optional: without the file these checks are skipped and the test still
  // passes.
  if (std::filesystem::exists(kNotoCjk)) {
    const auto cjk = TSfntFontData::LoadFromFile(kNotoCjk, 0);
    EXPECT_TRUE(IsCffFace(*cjk));
    const std::vector<int32_t> han = {0x4E2D, 0x6587};
    EXPECT_EQ(SubsetOpenType(*cjk, 0, han), "");
  }
}

// Writes small documents with the installed OpenType faces. The font configuration is built once
// for the suite, and SetUp rebuilds the font manager from it before each test.
class OpenTypeDocument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    config = TFontConfig::FromDirectories({"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/opentype"},
                                          test::ScratchFile("opentype-cache"));
  }
  void SetUp() override { RebuildFontManager(*config); }
  void TearDown() override {
    test::UseTestFontsWithBitmapFace();
    test::UseTestFonts();
  }

  // Writes a document holding one line of text in the given family and returns its path. With
  // embed false the face is only referred to by name. qpdf checks each file here, so the tests
  // look only at fonts and text.
  std::string Write(const std::u16string& family, const std::u16string& text, bool embed, const std::string& name) {
    TFolium folium;
    folium.SetEmbeddedFonts(embed);
    TFont font;
    font.SetName(family);
    font.SetSize(24);
    folium.GetDocument().GetSection(0)->AddText(text, font);
    const std::string path = test::ScratchFile(name);
    folium.SetFileName(Utf8ToWide(path));
    folium.GenerateToFile();
    test::ExpectQpdfCheck(path);
    return path;
  }

  static std::shared_ptr<TFontConfig> config;
};
std::shared_ptr<TFontConfig> OpenTypeDocument::config;

TEST_F(OpenTypeDocument, EmbeddedAsOpenTypeAndReadByEveryReader) {
  // The same UTF-8 bytes are converted for the document and later searched for in the output of
  // both text extractors.
  const std::string text = "Nimbus \u00E9t\u00E9 \u20AC 42";
  const std::string pdf = Write(u"Nimbus Sans", Utf8ToWide(text), true, "nimbus.pdf");
  const std::string qdf = test::QpdfNormalForm(pdf);
  EXPECT_NE(qdf.find("/FontFile3"), std::string::npos);
  EXPECT_NE(qdf.find("/Subtype /OpenType"), std::string::npos);
  const test::TRun fonts = test::Run({"pdffonts", pdf});
  // The three yes columns of pdffonts stand for embedded, subset and Unicode map. The tag is the
  // fixed AAAAAA, and the style suffix of the name is optional.
  EXPECT_TRUE(std::regex_search(fonts.Output, std::regex("AAAAAA\\+NimbusSans(-Regular)? +Type 1C \\(OT\\) +Custom +yes yes yes")))
      << fonts.Output;
  EXPECT_NE(test::Run({"pdftotext", pdf, "-"}).Output.find(text), std::string::npos);
  const test::TRun mupdf = test::Run({"mutool", "draw", "-F", "txt", "-o", "-", pdf, "1"});
  EXPECT_NE(mupdf.Output.find(text), std::string::npos) << mupdf.Output;
  // Ink where the text stands: the glyphs are drawn, not blank boxes.
  const test::TRaster page = test::RenderPage(pdf, 1);
  // Counts pure black pixels only, so the grey edges of smoothed glyphs add nothing to the total.
  int ink = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) ink += page.Pixel(x, y) == 0x000000 ? 1 : 0;
  EXPECT_GT(ink, 200);
}

TEST_F(OpenTypeDocument, ReferencedAndCidKeyedFacesCarryNoSubsetTag) {
  const std::string ref = Write(u"Nimbus Sans", u"Referenced", false, "nimbus-ref.pdf");
  const test::TRun fonts = test::Run({"pdffonts", ref});
  // The leading newline ties the name to the start of its row, so a subset tag before it would not
  // match. The last column is still yes: the Unicode map is written without an embedded program,
  // and the text can be extracted.
  EXPECT_TRUE(std::regex_search(fonts.Output, std::regex("\\nNimbusSans(-Regular)? +TrueType +Custom +no +no +yes")))
      << fonts.Output;
  EXPECT_NE(test::Run({"pdftotext", ref, "-"}).Output.find("Referenced"), std::string::npos);
  if (!std::filesystem::exists(kNotoCjk)) return;
  // Embedding is asked for here, yet the row expected below says no: SubsetOpenType gives no
  // program for a CID-keyed face, and the document falls back to a reference.
  const std::string cjk = Write(u"Noto Sans CJK JP", u"\u65E5\u672C\u8A9E", true, "cjk.pdf");
  const test::TRun cjkFonts = test::Run({"pdffonts", cjk});
  EXPECT_TRUE(std::regex_search(cjkFonts.Output, std::regex("\\nNotoSansCJKJP +TrueType +Custom +no +no +yes")))
      << cjkFonts.Output;
  // The match above is satisfied by a single good row; this also rules out a tagged row elsewhere
  // in the list.
  EXPECT_EQ(cjkFonts.Output.find("+NotoSans"), std::string::npos) << cjkFonts.Output;
  EXPECT_NE(test::Run({"pdftotext", cjk, "-"}).Output.find("\u65E5\u672C\u8A9E"), std::string::npos);
}

}  // namespace
}  // namespace folium

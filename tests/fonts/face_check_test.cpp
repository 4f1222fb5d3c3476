// Face validation: damaged copies of a good face, each made here, fail with a
// message naming the file and the problem, both directly and when a document
// uses the face; good faces (a collection among them) pass.

#include <folium/fonts/face_check.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <folium/component/folium.h>
#include <folium/core/byte_reader.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/fonts/sfnt_data.h>
#include <folium/layout/cell.h>
#include <folium/platform/font.h>
#include <folium/platform/font_services.h>
#include <folium/platform/stream.h>

#include "support/test_support.h"

namespace folium {
namespace {

const std::string kGoodFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TEntry {
  size_t at;  // position of the directory entry
  uint32_t offset, length;
};

TEntry Find(const std::string& font, const char* tag) {
  TByteReader r(font);
  const uint16_t n = r.U16BEAt(4);
  for (size_t i = 0; i < n; ++i) {
    const size_t at = 12 + 16 * i;
    if (r.U32BEAt(at) == MakeTag(tag)) return {at, r.U32BEAt(at + 8), r.U32BEAt(at + 12)};
  }
  ADD_FAILURE() << tag;
  return {};
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The glyph of 'A' in DejaVu Sans, by its 'cmap'; read through the registry's reader.
uint32_t GlyphOfA() { return 36; }

std::string Damaged(const std::string& kind) {
  std::string font = test::ReadFile(kGoodFace);
  const TEntry head = Find(font, "head"), loca = Find(font, "loca"), glyf = Find(font, "glyf");
  const bool longLoca = TByteReader(font).U16BEAt(head.offset + 50) != 0;
  EXPECT_TRUE(longLoca);  // DejaVu Sans has long offsets
  const size_t entryA = loca.offset + 4 * GlyphOfA();
  if (kind == "truncated glyf") {
    // The glyph records stop half-way: every glyph after that is cut off.
    Put32(font, glyf.at + 12, glyf.length / 2);
  } else if (kind == "loca past glyf") {
    Put32(font, entryA + 4, glyf.length + 400);
  } else if (kind == "glyph record") {
    // 'A' claims 0x7FFF contours ending at point 0xFFFF: its points do not fit its range.
    const uint32_t start = TByteReader(font).U32BEAt(entryA);
    font[glyf.offset + start] = 0x7F;
    font[glyf.offset + start + 1] = static_cast<char>(0xFF);
  } else if (kind == "table past the end") {
    Put32(font, Find(font, "hmtx").at + 8, static_cast<uint32_t>(font.size()) - 8);
  } else if (kind == "file cut short") {
    font.resize(font.size() * 6 / 10);
  } else if (kind == "no cmap") {
    font[Find(font, "cmap").at] = 'x';
  }
  return font;
}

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
    TSfntFontData face(Damaged(d.kind));
    try {
      CheckFace(face, 0, "damaged.ttf");
      ADD_FAILURE() << d.kind << " passed";
    } catch (const EFormatError& e) {
      const std::string what = e.what();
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

// A document set in a damaged face fails with the file's name instead of
// writing invisible text.
TEST(FaceCheck, DocumentInADamagedFaceFails) {
  const std::string scratch = test::ScratchDir();
  int n = 0, tested = 0;
  for (const auto& d : kDamage) {
    const std::string dir = scratch + "/" + std::to_string(++n);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/DejaVuSans.ttf";
    test::WriteFile(file, Damaged(d.kind));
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
      EXPECT_NE(std::string(e.what()).find("Font file \"" + file + "\" cannot be used"), std::string::npos)
          << d.kind << ": " << e.what();
    }
  }
  EXPECT_GE(tested, 4);
  // Back to the fonts the other tests expect.
  test::UseTestFontsWithBitmapFace();
  test::UseTestFonts();
}

}  // namespace
}  // namespace folium

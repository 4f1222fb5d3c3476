// Subset programs of installed faces (Debian's Liberation and DejaVu fonts):
// FreeType and fontTools must load them, and every glyph must render exactly
// as the same character does in the original face.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "fonts/font_builder.h"
#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

#include "support/test_support.h"

namespace folium {
namespace {

struct TFtLibraryDeleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct TFtFaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using TFtLibrary = std::unique_ptr<FT_LibraryRec_, TFtLibraryDeleter>;
using TFtFace = std::unique_ptr<FT_FaceRec_, TFtFaceDeleter>;

TFtLibrary NewLibrary() {
  FT_Library lib = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  return TFtLibrary(lib);
}

// FreeType reads the bytes in place: they must outlive the face.
TFtFace NewFace(FT_Library lib, const std::string& bytes) {
  FT_Face face = nullptr;
  const FT_Error error =
      FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &face);
  EXPECT_EQ(error, 0);
  return TFtFace(error ? nullptr : face);
}

struct TRendered {
  int width = 0, rows = 0, left = 0, top = 0;
  long advance = 0;
  std::string pixels;
  bool operator==(const TRendered&) const = default;
};

TRendered Render(FT_Face face, FT_UInt glyph) {
  TRendered r;
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_RENDER), 0) << glyph;
  const FT_Bitmap& b = face->glyph->bitmap;
  r.width = static_cast<int>(b.width);
  r.rows = static_cast<int>(b.rows);
  r.left = face->glyph->bitmap_left;
  r.top = face->glyph->bitmap_top;
  r.advance = face->glyph->advance.x;
  for (unsigned y = 0; y < b.rows; ++y)
    r.pixels.append(reinterpret_cast<const char*>(b.buffer + static_cast<ptrdiff_t>(y) * b.pitch), b.width);
  return r;
}

std::vector<int32_t> Codes(const std::u16string& text) {
  std::vector<int32_t> codes(text.begin(), text.end());
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// Subsets chars of the face in file (or of the given bytes), checks the
// program with fontTools and FreeType and compares every glyph's rendering.
// originalOffset is added to a subset character to give the original face's code.
void CheckSubset(const std::string& name, const std::string& original, const std::vector<int32_t>& chars,
                 const THashInt* unicodeMap = nullptr, int32_t originalOffset = 0) {
  SCOPED_TRACE(name);
  TSfntFontData face(original);
  TTrueTypeReader reader;
  reader.SetFontData(&face);
  std::unique_ptr<THashInt> parsed;
  if (!unicodeMap) {
    parsed = reader.ParseTtfCmapSection();
    ASSERT_NE(parsed, nullptr);
    unicodeMap = parsed.get();
  }
  reader.GenerateTtfSubset(face, *unicodeMap, chars, "AAAAAA+" + name);
  const std::string program = reader.GetPageStream().DataString();
  ASSERT_FALSE(program.empty());

  const std::string file = test::ScratchFile(name + ".ttf");
  test::WriteFile(file, program);
  const auto ttx = test::Run({"ttx", "-q", "-o", test::ScratchFile(name + ".ttx"), file});
  EXPECT_EQ(ttx.ExitCode, 0) << ttx.Output;

  auto lib = NewLibrary();
  auto orig = NewFace(lib.get(), original);
  auto sub = NewFace(lib.get(), program);
  ASSERT_TRUE(orig && sub);
  if (originalOffset) {
    ASSERT_EQ(FT_Select_Charmap(orig.get(), FT_ENCODING_MS_SYMBOL), 0);
  }
  EXPECT_EQ(FT_Set_Pixel_Sizes(orig.get(), 0, 37), 0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(sub.get(), 0, 37), 0);
  for (FT_Long g = 0; g < sub->num_glyphs; ++g)
    EXPECT_EQ(FT_Load_Glyph(sub.get(), static_cast<FT_UInt>(g), FT_LOAD_DEFAULT), 0) << g;
  // Glyph 0 is the face's .notdef box, whatever the subset holds.
  EXPECT_TRUE(Render(orig.get(), 0) == Render(sub.get(), 0));

  // The new index of a character's glyph: where the subset's map sends it.
  int compared = 0;
  for (const int32_t c : chars) {
    const FT_UInt o = FT_Get_Char_Index(orig.get(), static_cast<FT_ULong>(c + originalOffset));
    const FT_UInt s = FT_Get_Char_Index(sub.get(), static_cast<FT_ULong>(c));
    if (o == 0) continue;  // a character the face lacks
    const TRendered a = Render(orig.get(), o), b = Render(sub.get(), s);
    EXPECT_TRUE(a == b) << "U+" << std::hex << c << std::dec << ": glyph " << o << " of the face, " << s
                        << " of the subset";
    ++compared;
  }
  EXPECT_GT(compared, static_cast<int>(chars.size()) / 2);
}

const std::u16string kLatin =
    u"Hello, World! 0123456789 The quick brown fox jumps over the lazy dog. "
    u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝàáâãäåæçèéêëìíîïñòóôõöøùúûüýÿ"
    u"ĀāĂăĆćČčĐđĘęĞğİıŁłŃńŒœŘřŚśŠšŢţŤťŮůŰűŸŹźŻżŽžǺǻ€–—‘’“”•…‰™fiﬂ";

std::string ReadFont(const std::string& path) {
  if (!std::filesystem::exists(path)) return {};
  return test::ReadFile(path);
}

TEST(SubsetRealFonts, InstalledFacesRenderTheSame) {
  const std::pair<const char*, const char*> faces[] = {
      {"LiberationSans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
      {"LiberationSerif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
      {"LiberationSans2", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
      {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
  };
  for (const auto& [name, path] : faces) {
    const std::string bytes = ReadFont(path);
    ASSERT_FALSE(bytes.empty()) << path << " (Debian fonts-liberation, fonts-liberation2, fonts-dejavu-core)";
    CheckSubset(name, bytes, Codes(kLatin));
  }
}

TEST(SubsetRealFonts, NestedCompositesOfDejaVu) {
  const std::string bytes = ReadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(bytes.empty());
  // Ẫ is A plus a composite of two marks; Ǻ is a composite over Å.
  CheckSubset("DejaVuComposites", bytes, Codes(u"ẪǺŴǻ"));
  CheckSubset("DejaVuOne", bytes, Codes(u"é"));
}

// The character map the registry reads from a face's bytes.
std::unique_ptr<THashInt> UnicodeMapOf(const std::string& bytes) {
  TSfntFontData face(bytes);
  TTrueTypeReader reader;
  reader.SetFontData(&face);
  return reader.ParseTtfCmapSection();
}

// Emoji of DejaVu Sans beside Latin letters: the subset maps the characters
// beyond the Basic Multilingual Plane through a format 12 subtable of its own
// (the registry adds them to the face's map when first asked for them).
TEST(SubsetRealFonts, CharactersBeyondTheBasicPlane) {
  const std::string dejavu = ReadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  auto map = UnicodeMapOf(dejavu);
  ASSERT_NE(map, nullptr);
  auto lib = NewLibrary();
  auto face = NewFace(lib.get(), dejavu);
  ASSERT_TRUE(face);
  const std::vector<int32_t> chars = {0x41, 0x42, 0x1F600, 0x1F60D, 0x1F620};
  for (const int32_t c : chars) {
    if (c <= 0xFFFF) continue;
    const auto glyph = static_cast<int32_t>(FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(c)));
    ASSERT_NE(glyph, 0) << std::hex << c;
    map->Put(c, glyph);
  }
  CheckSubset("DejaVuBeyondTheBasicPlane", dejavu, chars, map.get());
}

// A symbol face: DejaVu Sans with its map replaced by a Windows symbol (3,0)
// map at 0xF020..0xF07E. The registry moves such characters to their plain
// codes before subsetting; the subset then maps the plain codes.
TEST(SubsetRealFonts, SymbolFace) {
  const std::string dejavu = ReadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  TSfntFontData source(dejavu);
  TTrueTypeReader reader;
  reader.SetFontData(&source);
  const auto unicode = reader.ParseTtfCmapSection();
  ASSERT_NE(unicode, nullptr);
  std::vector<uint16_t> glyphs;
  for (int32_t c = 0x20; c <= 0x7E; ++c) glyphs.push_back(static_cast<uint16_t>(unicode->Get(c)));
  std::map<std::string, std::string> tables;
  for (const uint32_t tag : source.Tags()) {
    const std::string name = test::BE32(tag);
    if (name != "GSUB" && name != "GPOS" && name != "GDEF" && name != "kern") {
      tables[name] = std::string(source.Table(tag));
    }
  }
  tables["cmap"] = test::CmapTable({{3, 0, test::Cmap4({{0xF020, 0xF07E, 0, glyphs}})}});
  const std::string symbol = test::BuildSfnt(tables);

  auto map = UnicodeMapOf(symbol);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetIndex(0), 0xF020);
  const std::vector<int32_t> chars = Codes(u"Symbol 42!");
  for (const int32_t c : chars) {
    const int32_t glyph = map->Get(c + 0xF000);  // copied: Put moves the entries Get refers to
    map->Put(c, glyph);
  }
  CheckSubset("Symbol", symbol, chars, map.get(), 0xF000);
}

}  // namespace
}  // namespace folium

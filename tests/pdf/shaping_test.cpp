// Shaped text read back from the written file: the glyphs each line draws,
// found through the embedded program as a reader finds them, against
// hb-shape's for the same face, features and direction; and the text
// poppler extracts.

#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/png_image.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

// A face as HarfBuzz reads it, from a file or from bytes.
class THbFont {
 public:
  explicit THbFont(const std::string& bytes) {
    hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE,
                                     nullptr, nullptr);
    Make(blob);
  }
  THbFont(const THbFont&) = delete;
  THbFont& operator=(const THbFont&) = delete;
  ~THbFont() { hb_font_destroy(FFont); }
  static std::unique_ptr<THbFont> FromFile(const std::string& path) {
    return std::make_unique<THbFont>(test::ReadFile(path));
  }

  // The glyph's outline and advance as text: two glyphs that give the same
  // string draw the same.
  std::string Shape(hb_codepoint_t glyph) const {
    std::ostringstream out;
    out << hb_font_get_glyph_h_advance(FFont, glyph) << ":";
    hb_draw_funcs_t* funcs = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        funcs, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
          *static_cast<std::ostringstream*>(d) << "M" << x << "," << y;
        }, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        funcs, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
          *static_cast<std::ostringstream*>(d) << "L" << x << "," << y;
        }, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        funcs, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
          *static_cast<std::ostringstream*>(d) << "Q" << cx << "," << cy << "," << x << "," << y;
        }, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        funcs, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float ax, float ay, float bx, float by, float x, float y,
                  void*) {
          *static_cast<std::ostringstream*>(d) << "C" << ax << "," << ay << "," << bx << "," << by << "," << x << ","
                                                << y;
        }, nullptr, nullptr);
    hb_font_get_glyph_shape(FFont, glyph, funcs, &out);
    hb_draw_funcs_destroy(funcs);
    return out.str();
  }
  hb_font_t* Font() const { return FFont; }

 private:
  void Make(hb_blob_t* blob) {
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    FFont = hb_font_create(face);
    hb_face_destroy(face);
  }
  hb_font_t* FFont = nullptr;
};

// The objects of an uncompressed file without object streams: number ->
// dictionary text and stream bytes.
struct TObject {
  std::string Dict;
  std::string Stream;
};

std::map<int, TObject> ReadObjects(const std::string& pdf) {
  const std::string plain = test::ScratchFile("plain.pdf");
  const test::TRun run = test::Run({"qpdf", "--stream-data=uncompress", "--decode-level=generalized",
                                    "--object-streams=disable", pdf, plain});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  const std::string data = test::ReadFile(plain);
  std::map<int, TObject> objects;
  const std::regex header("(\\d+) 0 obj\\s*");
  for (auto it = std::sregex_iterator(data.begin(), data.end(), header); it != std::sregex_iterator(); ++it) {
    const size_t start = static_cast<size_t>(it->position(0) + it->length(0));
    const size_t end = data.find("endobj", start);
    TObject object;
    std::string body = data.substr(start, end - start);
    const size_t stream = body.find("stream\n");
    if (stream != std::string::npos && body.rfind(">>", stream) != std::string::npos) {
      object.Dict = body.substr(0, stream);
      std::smatch length;
      if (std::regex_search(object.Dict, length, std::regex("/Length (\\d+)")))
        object.Stream = body.substr(stream + 7, std::stoul(length[1]));
    } else {
      object.Dict = body;
    }
    objects[std::stoi((*it)[1])] = std::move(object);
  }
  return objects;
}

int RefOf(const std::string& dict, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(dict, m, std::regex(key + " (\\d+) 0 R"))) return -1;
  return std::stoi(m[1]);
}

// One font of the file as a reader uses it: its program, whether it finds
// glyphs by code (symbolic) or by glyph name, the names by code, and the
// installed face it was made from.
struct TReadFont {
  std::unique_ptr<THbFont> Program;
  bool Symbolic = false;
  std::map<int, std::string> Names;
  std::string FaceFile;
};

// A drawn glyph: the face file and the glyph's outline in it.
struct TDrawn {
  std::string FaceFile;
  std::string Shape;
  bool operator==(const TDrawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TDrawn& d) {
  return out << d.FaceFile.substr(d.FaceFile.rfind('/') + 1) << " " << d.Shape.substr(0, 40);
}

class ShapingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFontsWithFallbackFaces(); }

  // The glyphs of each page, read from the file.
  std::vector<std::vector<TDrawn>> ReadBack(const std::string& pdf) {
    const std::map<int, TObject> objects = ReadObjects(pdf);
    std::map<std::string, TReadFont> fonts;  // by resource name
    std::map<std::string, std::unique_ptr<THbFont>> faces;
    for (const auto& [number, object] : objects) {
      std::smatch m;
      if (object.Dict.find("/Type /Font") == std::string::npos ||
          !std::regex_search(object.Dict, m, std::regex("/Name /(F[0-9-]+)")))
        continue;
      TReadFont& font = fonts[m[1]];
      const int descriptor = RefOf(object.Dict, "/FontDescriptor");
      const TObject& desc = objects.at(descriptor);
      font.Symbolic = desc.Dict.find("/Flags 4") != std::string::npos;
      const int file = RefOf(desc.Dict, "/FontFile2");
      EXPECT_GE(file, 0) << "not embedded: " << object.Dict;
      if (file < 0) continue;
      font.Program = std::make_unique<THbFont>(objects.at(file).Stream);
      std::smatch base;
      std::regex_search(object.Dict, base, std::regex("/BaseFont /[A-Z]{6}\\+(\\S+)"));
      const TPhysicalFont* face = FontRegistry()->Physicals.Find(base[1].str());
      EXPECT_NE(face, nullptr) << base[1];
      if (face) font.FaceFile = face->LogFont.FileName;
      std::smatch diff;
      const int encoding = RefOf(object.Dict, "/Encoding");
      const std::string encodingDict = encoding >= 0 ? objects.at(encoding).Dict : object.Dict;
      if (std::regex_search(encodingDict, diff, std::regex("/Differences \\[([^\\]]*)\\]"))) {
        std::istringstream in(diff[1].str());
        std::string token;
        int code = 0;
        while (in >> token) {
          if (token[0] == '/')
            font.Names[code++] = token.substr(1);
          else
            code = std::stoi(token);
        }
      }
    }
    for (auto& [name, font] : fonts)
      if (!faces.count(font.FaceFile)) faces[font.FaceFile] = THbFont::FromFile(font.FaceFile);

    std::vector<std::vector<TDrawn>> pages;
    for (const auto& [number, object] : objects) {
      if (!std::regex_search(object.Dict, std::regex("/Type /Page\\b"))) continue;
      const int contents = RefOf(object.Dict, "/Contents");
      const std::string& content = objects.at(contents).Stream;
      std::vector<TDrawn>& drawn = pages.emplace_back();
      const TReadFont* current = nullptr;
      for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '/' && content.compare(i, 2, "/F") == 0) {
          const size_t end = content.find_first_of(" ", i);
          const auto it = fonts.find(content.substr(i + 1, end - i - 1));
          if (it != fonts.end()) current = &it->second;
          i = end;
          continue;
        }
        if (content[i] != '(' || !current || !current->Program) continue;
        for (++i; i < content.size() && content[i] != ')'; ++i) {
          int code = static_cast<unsigned char>(content[i]);
          if (content[i] == '\\') {
            const char e = content[++i];
            code = e == 'r' ? '\r' : e == 'n' ? '\n' : static_cast<unsigned char>(e);
          }
          hb_codepoint_t glyph = 0;
          if (current->Symbolic) {
            hb_font_get_nominal_glyph(current->Program->Font(), 0xF000 + code, &glyph);
          } else {
            const std::string& name = current->Names.at(code);
            hb_font_get_glyph_from_name(current->Program->Font(), name.c_str(), static_cast<int>(name.size()), &glyph);
          }
          EXPECT_NE(glyph, 0u) << "code " << code << " draws no glyph";
          // The gaps between words are spaces: not the words' glyphs.
          hb_codepoint_t space = 0;
          hb_font_get_nominal_glyph(faces[current->FaceFile]->Font(), ' ', &space);
          TDrawn d{current->FaceFile, current->Program->Shape(glyph)};
          if (d.Shape == faces[current->FaceFile]->Shape(space)) continue;
          drawn.push_back(std::move(d));
        }
      }
    }
    return pages;
  }

  // hb-shape's glyphs for one word.
  std::vector<TDrawn> Expected(const std::string& faceFile, const std::string& word, const std::string& features,
                               const std::string& direction) {
    const test::TRun run = test::Run({"hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters",
                                      "--features=" + features, "--direction=" + direction, faceFile, word});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    std::vector<TDrawn> out;
    THbFont& face = Face(faceFile);
    std::string list = run.Output.substr(run.Output.find('[') + 1);
    list = list.substr(0, list.find(']'));
    std::istringstream in(list);
    std::string gid;
    while (std::getline(in, gid, '|')) out.push_back({faceFile, face.Shape(static_cast<hb_codepoint_t>(std::stoul(gid)))});
    return out;
  }

  THbFont& Face(const std::string& file) {
    auto& face = FFaces[file];
    if (!face) face = THbFont::FromFile(file);
    return *face;
  }

  std::map<std::string, std::unique_ptr<THbFont>> FFaces;
};

struct TCase {
  const char* Name;
  const char* Family;
  const char* Text;      // words separated by spaces, UTF-8
  const char* Features;  // as TFont::SetFeatures takes them
  // Each word's face file under /usr/share/fonts/truetype and direction, by word.
  std::vector<std::pair<const char*, const char*>> Words;
  // Whether poppler reads every word back whole. Hebrew points drawn off
  // the baseline come back as their characters, but not in one word (in
  // left-to-right text such clusters carry their text, and Tamil vowels
  // drawn as two glyphs around their consonant come back whole).
  bool Whole = true;
  // Whether some cluster carries its text (/ActualText): where the glyphs
  // cannot give it back one by one (reordered, or a glyph for none of it).
  bool Marked = false;
};

constexpr const char* kDejaVu = "dejavu/DejaVuSans.ttf";
constexpr const char* kArabic = "noto/NotoSansArabic-Regular.ttf";

const TCase kCases[] = {
    {"latin ligatures and kerning", "DejaVu Sans", "fine affluent AVA To", "",
     {{kDejaVu, "ltr"}, {kDejaVu, "ltr"}, {kDejaVu, "ltr"}, {kDejaVu, "ltr"}}},
    {"latin without them", "DejaVu Sans", "fine affluent AVA To", "-liga,-kern",
     {{kDejaVu, "ltr"}, {kDejaVu, "ltr"}, {kDejaVu, "ltr"}, {kDejaVu, "ltr"}}},
    {"latin serif", "Noto Serif", "office waffle AVATAR Toy", "",
     {{"noto/NotoSerif-Regular.ttf", "ltr"}, {"noto/NotoSerif-Regular.ttf", "ltr"},
      {"noto/NotoSerif-Regular.ttf", "ltr"}, {"noto/NotoSerif-Regular.ttf", "ltr"}}},
    {"arabic", "Noto Sans Arabic", "مرحبا بالعالم العربي", "", {{kArabic, "rtl"}, {kArabic, "rtl"}, {kArabic, "rtl"}}},
    {"persian", "Noto Sans Arabic", "زبان فارسی زیبا است", "",
     {{kArabic, "rtl"}, {kArabic, "rtl"}, {kArabic, "rtl"}, {kArabic, "rtl"}}},
    {"hebrew with points", "Noto Sans Hebrew", "שָׁלוֹם עוֹלָם", "",
     {{"noto/NotoSansHebrew-Regular.ttf", "rtl"}, {"noto/NotoSansHebrew-Regular.ttf", "rtl"}},
     false},
    {"devanagari", "Noto Sans Devanagari", "हिन्दी क्षत्रिय प्रकृति", "",
     {{"noto/NotoSansDevanagari-Regular.ttf", "ltr"}, {"noto/NotoSansDevanagari-Regular.ttf", "ltr"},
      {"noto/NotoSansDevanagari-Regular.ttf", "ltr"}},
     true, true},
    {"bengali", "Noto Sans Bengali", "বাংলা ভাষা কিছু", "",
     {{"noto/NotoSansBengali-Regular.ttf", "ltr"}, {"noto/NotoSansBengali-Regular.ttf", "ltr"},
      {"noto/NotoSansBengali-Regular.ttf", "ltr"}},
     true, true},
    {"tamil", "Noto Sans Tamil", "தமிழ் மொழி கொண்டு", "",
     {{"noto/NotoSansTamil-Regular.ttf", "ltr"}, {"noto/NotoSansTamil-Regular.ttf", "ltr"},
      {"noto/NotoSansTamil-Regular.ttf", "ltr"}},
     true, true},
    {"thai", "Noto Sans Thai", "ภาษาไทย น้ำ ที่นี่", "",
     {{"noto/NotoSansThai-Regular.ttf", "ltr"}, {"noto/NotoSansThai-Regular.ttf", "ltr"},
      {"noto/NotoSansThai-Regular.ttf", "ltr"}},
     true, true},
    {"arabic with digits and latin", "Noto Sans Arabic", "السعر 250 دينار", "",
     {{kArabic, "rtl"}, {kArabic, "ltr"}, {kArabic, "rtl"}}},
    // Lam and alef make one glyph, which readers would reverse with the letters around it.
    {"arabic lam-alef", "Noto Sans Arabic", "سلام لا يزال", "", {{kArabic, "rtl"}, {kArabic, "rtl"}, {kArabic, "rtl"}}},
    // Arabic-Indic digits read left to right, as European ones do.
    {"arabic-indic digits", "Noto Sans Arabic", "عام ٢٠٢٤", "", {{kArabic, "rtl"}, {kArabic, "ltr"}}},
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The characters of UTF-8 text without spaces, marks of direction and
// separators, sorted.
std::u16string Letters(const std::string& utf8) {
  std::u16string out;
  for (const char16_t c : Utf8ToWide(utf8))
    if (c > ' ' && c != 0x200E && c != 0x200F && (c < 0x202A || c > 0x202E) && c != 0x0C) out += c;
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ShapingTest, EachLineDrawsTheGlyphsHarfBuzzShapes) {
  auto stream = std::make_unique<TMemoryStream>();
  auto context = std::make_unique<TPdfContext>(stream.get(), 595, 842, 0, 0, "", "", test::Reproducible());
  for (const TCase& c : kCases) {
    TPdfPage* page = context->AddPage();
    TFont font;
    font.SetName(Utf8ToWide(c.Family));
    font.SetSize(20);
    font.SetFeatures(c.Features);
    context->SetFont(font);
    int32_t x = 5000;
    for (const std::string& word : Words(c.Text)) {
      const std::u16string w = Utf8ToWide(word);
      page->AddWordW(w, x, 10000);
      x += context->StringWidth(w) * 100 + 1000;
    }
  }
  context->Generate(true);
  const std::string path = test::ScratchFile("shaped.pdf");
  stream->SaveToFile(path);
  test::ExpectQpdfCheck(path);
  const auto pages = ReadBack(path);
  ASSERT_EQ(pages.size(), std::size(kCases));
  // The page contents: a span with its text only where the glyphs cannot
  // give it back (Latin ligatures, right-to-left text and plain text keep
  // their bytes), every span closed.
  std::vector<std::string> contents;
  const std::map<int, TObject> objects = ReadObjects(path);
  for (const auto& [number, object] : objects)
    if (std::regex_search(object.Dict, std::regex("/Type /Page\\b")))
      contents.push_back(objects.at(RefOf(object.Dict, "/Contents")).Stream);
  ASSERT_EQ(contents.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const std::string& content = contents[i];
    EXPECT_EQ(content.find("/ActualText") != std::string::npos, kCases[i].Marked) << kCases[i].Name;
    size_t opened = 0, closed = 0;
    for (size_t at = 0; (at = content.find(" BDC", at)) != std::string::npos; ++at) ++opened;
    for (size_t at = 0; (at = content.find(" EMC", at)) != std::string::npos; ++at) ++closed;
    EXPECT_EQ(opened, closed) << kCases[i].Name;
  }
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const TCase& c = kCases[i];
    std::vector<TDrawn> expected;
    const std::vector<std::string> words = Words(c.Text);
    ASSERT_EQ(words.size(), c.Words.size()) << c.Name;
    for (size_t k = 0; k < words.size(); ++k) {
      const std::string file = std::string("/usr/share/fonts/truetype/") + c.Words[k].first;
      for (TDrawn& d : Expected(file, words[k], c.Features, c.Words[k].second)) expected.push_back(std::move(d));
    }
    EXPECT_EQ(pages[i], expected) << c.Name;
    // The text extracted holds the characters written, no more and no
    // fewer, and each word whole (a right-to-left word in its own order).
    const test::TRun text = test::Run({"pdftotext", "-f", std::to_string(i + 1), "-l", std::to_string(i + 1), path, "-"});
    EXPECT_EQ(Letters(text.Output), Letters(c.Text)) << c.Name << ": " << text.Output;
    for (const std::string& word : words) {
      if (c.Whole) {
        EXPECT_NE(text.Output.find(word), std::string::npos) << c.Name << ": " << word << " in " << text.Output;
      }
    }
  }
}

// A grey raster (0 black .. 255 white), rows from the top.
struct TGrey {
  int Width = 0;
  int Height = 0;
  std::vector<int> Level;
  int At(int x, int y) const { return x < 0 || y < 0 || x >= Width || y >= Height ? 255 : Level[y * Width + x]; }
};

// Pixels darker than this are ink.
constexpr int kInk = 160;

struct TInkBox {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;  // inclusive; empty when Right < Left
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

TInkBox InkBox(const TGrey& g) {
  TInkBox box{g.Width, g.Height, -1, -1};
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x)
      if (g.At(x, y) < kInk) {
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y);
        box.Bottom = std::max(box.Bottom, y);
      }
  return box;
}

// The ink pixels of a (its box's origin at ax, ay) with no ink of b (origin
// bx, by) within one pixel either way.
int InkMissing(const TGrey& a, int ax, int ay, const TGrey& b, int bx, int by, int& ink) {
  int missing = 0;
  ink = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      if (a.At(x, y) >= kInk) continue;
      ++ink;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = b.At(x - ax + bx + dx, y - ay + by + dy) < kInk;
      if (!near) ++missing;
    }
  return missing;
}

// Pango's features for TFont's: "-liga,-kern" as "liga=0,kern=0".
std::string PangoFeatures(const std::string& features) {
  std::string out;
  std::istringstream in(features);
  std::string token;
  while (std::getline(in, token, ',')) {
    if (token.empty()) continue;
    if (!out.empty()) out += ",";
    out += token[0] == '-' ? token.substr(1) + "=0" : token[0] == '+' ? token.substr(1) + "=1" : token + "=1";
  }
  return out;
}

// Each line of the table as poppler draws the file and as Pango sets the
// same text in the same face, size, features and direction, both unhinted
// at 144 pixels an inch: the ink boxes agree within 2 pixels (a point) each
// way, and after the boxes are put on each other, at most 1% of either's ink
// pixels lack ink of the other within one pixel.
TEST_F(ShapingTest, EachLineLooksAsPangoSetsIt) {
  if (test::Run({"sh", "-c", "command -v pango-view"}).ExitCode != 0) GTEST_SKIP() << "pango-view is not installed";
  constexpr int kDpi = 144;
  constexpr int kBoxTolerance = 2;
  constexpr double kMissingTolerance = 0.01;
  // Pango finds its faces among the directories the tests' registry reads.
  const std::string fontsConf = test::ScratchFile("pango-fonts.conf");
  test::WriteFile(fontsConf, "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                             "<dir>/usr/share/fonts/truetype/liberation</dir>\n"
                             "<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
                             "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                             "<dir>/usr/share/fonts/truetype/wqy</dir>\n"
                             "<dir>/usr/share/fonts/truetype/noto</dir>\n"
                             "<cachedir>" + test::ScratchFile("pango-fontconfig-cache") + "</cachedir>\n"
                             "</fontconfig>\n");
  for (const TCase& c : kCases) {
    // The line through the layout, on a page of its own.
    TFolium folium;
    folium.GetPageInfo().SetWidth(210);
    folium.GetPageInfo().SetHeight(40);
    folium.GetPageInfo().SetMarginTop(5);
    folium.GetPageInfo().SetMarginBottom(5);
    TRenderCell* p = folium.GetDocument().GetSection(0)->AddParagraph();
    TFont font;
    font.SetName(Utf8ToWide(c.Family));
    font.SetEmSize(20);
    font.SetFeatures(c.Features);
    p->AddText(Utf8ToWide(c.Text), font, rtaLeft);
    const std::string pdf = test::ScratchFile(std::string("line-") + c.Name + ".pdf");
    folium.SetFileName(Utf8ToWide(pdf));
    folium.SetPdfOptions(test::Reproducible());
    folium.GenerateToFile();
    test::ExpectQpdfCheck(pdf);
    const test::TRaster page = test::RenderPage(pdf, 1, kDpi);
    TGrey ours{page.Width, page.Height, {}};
    for (size_t i = 0; i + 2 < page.Rgb.size(); i += 3)
      ours.Level.push_back((page.Rgb[i] + page.Rgb[i + 1] + page.Rgb[i + 2]) / 3);

    const std::string png = test::ScratchFile(std::string("pango-") + c.Name + ".png");
    const std::string features = PangoFeatures(c.Features);
    std::vector<std::string> argv = {"env", "FONTCONFIG_FILE=" + fontsConf, "pango-view", "-q", "--dpi=" + std::to_string(kDpi),
                                     "--hinting=none", "--hint-metrics=off", "--subpixel-positions", "--antialias=gray",
                                     "--margin=20", "--font=" + std::string(c.Family) + " 20", "-o", png};
    if (features.empty()) {
      argv.push_back("--text=" + std::string(c.Text));
    } else {
      argv.push_back("--markup");
      argv.push_back("--text=<span font_features=\"" + features + "\">" + c.Text + "</span>");
    }
    const test::TRun run = test::Run(argv);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    TPngImage image;
    image.LoadFromBytes(test::ReadFile(png));
    TBitmap bitmap;
    bitmap.SetSize(image.GetWidth(), image.GetHeight());
    image.Draw(bitmap);
    TGrey pango{bitmap.GetWidth(), bitmap.GetHeight(), {}};
    for (int y = 0; y < pango.Height; ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < pango.Width; ++x) pango.Level.push_back((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3);
    }

    const TInkBox a = InkBox(ours), b = InkBox(pango);
    ASSERT_GE(a.Right, a.Left) << c.Name << ": no ink on the page";
    ASSERT_GE(b.Right, b.Left) << c.Name << ": no ink from Pango";
    EXPECT_LE(std::abs(a.Width() - b.Width()), kBoxTolerance) << c.Name << ": " << a.Width() << " against " << b.Width();
    EXPECT_LE(std::abs(a.Height() - b.Height()), kBoxTolerance)
        << c.Name << ": " << a.Height() << " against " << b.Height();
    int inkA = 0, inkB = 0;
    const int missA = InkMissing(ours, a.Left, a.Top, pango, b.Left, b.Top, inkA);
    const int missB = InkMissing(pango, b.Left, b.Top, ours, a.Left, a.Top, inkB);
    const double missing = static_cast<double>(missA + missB) / std::max(1, inkA + inkB);
    EXPECT_LE(missing, kMissingTolerance) << c.Name << ": " << missA << " of " << inkA << " and " << missB << " of "
                                          << inkB << " ink pixels unmatched";
    std::cout << c.Name << ": boxes " << a.Width() << "x" << a.Height() << " and " << b.Width() << "x" << b.Height()
              << ", unmatched " << missing * 100 << "%\n";
  }
}

}  // namespace
}  // namespace folium

// A bitmap face end to end: registered as a raster face, measured and drawn
// from its strike, and written as a Type3 font whose glyph procedures fill the
// ink with rectangles. The face is tests/data/fonts/folium-test-bitmap.bdf; the
// tests read its glyphs themselves to know where the ink must be.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

constexpr const char* kFamily = "Folium Test Bitmap";

// The strike of the test face as the BDF file describes it.
struct TStrike {
  struct TGlyph {
    int Advance = 0;                     // pixels
    int Width = 0, Height = 0, X = 0, Y = 0;  // bounding box, Y from the baseline up
    std::vector<std::string> Rows;       // hexadecimal, top row first
  };
  int Ascent = 0, Descent = 0;
  std::map<char16_t, TGlyph> Glyphs;

  int Cell() const { return Ascent + Descent; }
  // Ink at a pixel of the character cell, (0, 0) its top-left corner.
  bool Ink(char16_t ch, int x, int y) const {
    const TGlyph& g = Glyphs.at(ch);
    const int row = y - (Ascent - (g.Height + g.Y));
    const int col = x - g.X;
    if (row < 0 || col < 0 || row >= g.Height || col >= g.Width) return false;
    const std::string& hex = g.Rows.at(static_cast<size_t>(row));
    const int nibble = std::stoi(hex.substr(static_cast<size_t>(col / 4), 1), nullptr, 16);
    return (nibble & (8 >> (col % 4))) != 0;
  }
};

const TStrike& TestStrike() {
  static const TStrike strike = [] {
    TStrike s;
    std::ifstream in(FOLIUM_TEST_DATA_DIR "/fonts/folium-test-bitmap.bdf");
    std::string line;
    TStrike::TGlyph g;
    int code = -1;
    bool bitmap = false;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string key;
      f >> key;
      if (key == "FONT_ASCENT") f >> s.Ascent;
      else if (key == "FONT_DESCENT") f >> s.Descent;
      else if (key == "STARTCHAR") g = {}, bitmap = false;
      else if (key == "ENCODING") f >> code;
      else if (key == "DWIDTH") f >> g.Advance;
      else if (key == "BBX") f >> g.Width >> g.Height >> g.X >> g.Y;
      else if (key == "BITMAP") bitmap = true;
      else if (key == "ENDCHAR") s.Glyphs[static_cast<char16_t>(code)] = g, bitmap = false;
      else if (bitmap) g.Rows.push_back(key);
    }
    return s;
  }();
  return strike;
}

// The pixel height of a character cell that Type3 glyphs are traced at, and the
// columns sampled: glyph space has 1000 units to m pixels.
constexpr int kM = 96;
constexpr int kColumns = 200;

struct TRect {
  int X, Y, W, H;
};

struct TProc {
  std::string Content;
  int Width = 0;  // the advance "d1" gives
  std::vector<TRect> Rects;
};

// Object `num` of a file in qpdf's normal form: its dictionary, and its stream
// data when it has one.
std::string ObjectText(const std::string& qdf, int num) {
  const std::string head = "\n" + std::to_string(num) + " 0 obj\n";
  const size_t start = qdf.find(head);
  if (start == std::string::npos) return {};
  const size_t end = qdf.find("\nendobj", start);
  return qdf.substr(start + head.size(), end - start - head.size());
}

std::string StreamData(const std::string& object) {
  const size_t start = object.find("stream\n");
  const size_t end = object.rfind("endstream");
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string data = object.substr(start + 7, end - start - 7);
  while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();
  return data;
}

int Ref(const std::string& dict, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(dict, m, std::regex("/" + key + " (\\d+) 0 R"))) return 0;
  return std::stoi(m[1]);
}

std::vector<std::string> Tokens(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// A Type3 font of the file, read back from its normal form.
struct TType3 {
  std::string Font;                          // the font dictionary
  std::vector<std::string> Differences;      // the glyph names by ascending code
  std::vector<int> Codes;                    // their codes
  std::vector<int> Widths;                   // their widths
  std::map<std::string, TProc> Procs;        // by glyph name

  static TType3 Read(const std::string& qdf) {
    TType3 t;
    for (int num = 1; num < 100 && t.Font.empty(); ++num) {
      const std::string obj = ObjectText(qdf, num);
      if (obj.find("/Subtype /Type3") != std::string::npos) t.Font = obj;
    }
    if (t.Font.empty()) {
      ADD_FAILURE() << "no Type3 font in\n" << qdf;
      return t;
    }
    std::smatch m;
    const std::string encoding = ObjectText(qdf, Ref(t.Font, "Encoding"));
    if (std::regex_search(encoding, m, std::regex("/Differences \\[([^\\]]*)\\]"))) {
      // A code, then the names of it and the codes after it.
      int code = -1;
      for (const std::string& token : Tokens(m[1])) {
        if (token[0] != '/') {
          code = std::stoi(token);
          continue;
        }
        EXPECT_GE(code, 1) << token;
        t.Differences.push_back(token.substr(1));
        t.Codes.push_back(code++);
      }
    }
    std::vector<int> widths;  // from FirstChar
    if (std::regex_search(t.Font, m, std::regex("/Widths \\[([^\\]]*)\\]")))
      for (const std::string& w : Tokens(m[1])) widths.push_back(std::stoi(w));
    const int first = std::regex_search(t.Font, m, std::regex("/FirstChar (\\d+)")) ? std::stoi(m[1]) : 0;
    for (const int code : t.Codes) {
      const auto at = static_cast<size_t>(code - first);
      t.Widths.push_back(at < widths.size() ? widths[at] : -1);
    }
    if (std::regex_search(t.Font, m, std::regex("/CharProcs <<([^>]*)>>"))) {
      const std::string procs = m[1];
      const std::regex entry("/(\\S+) (\\d+) 0 R");
      for (auto it = std::sregex_iterator(procs.begin(), procs.end(), entry); it != std::sregex_iterator(); ++it) {
        TProc p;
        p.Content = StreamData(ObjectText(qdf, std::stoi((*it)[2])));
        const std::vector<std::string> tok = Tokens(p.Content);
        // "w 0 0 0 w 1000 d1", rectangles, " f"
        if (tok.size() >= 8 && tok[6] == "d1") {
          p.Width = std::stoi(tok[0]);
          for (size_t i = 7; i + 4 < tok.size(); i += 5) {
            EXPECT_EQ(tok[i + 4], "re") << p.Content;
            p.Rects.push_back({std::stoi(tok[i]), std::stoi(tok[i + 1]), std::stoi(tok[i + 2]), std::stoi(tok[i + 3])});
          }
        }
        t.Procs[(*it)[1]] = p;
      }
    }
    return t;
  }
};

std::string Name(char16_t ch) {
  if (ch == u' ') return "space";
  if (ch == u'-') return "hyphen";
  if (ch == u'.') return "period";
  if (ch == 0x2588) return "block";
  static const char* const digits[] = {"zero", "one", "two", "three", "four",
                                       "five", "six", "seven", "eight", "nine"};
  if (ch >= u'0' && ch <= u'9') return digits[ch - u'0'];
  return std::string(1, static_cast<char>(ch));
}

class Type3Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFontsWithBitmapFace(); }

  void SetUp() override {
    stream = std::make_unique<TMemoryStream>();
    context = std::make_unique<TPdfContext>(stream.get(), 595, 842, 0, 0, "", "", test::Reproducible());
    page = context->AddPage();
  }

  static TFont Font(int size, TFontStyles style = {}) {
    TFont f;
    f.SetName(Utf8ToWide(kFamily));
    f.SetSize(size);
    f.SetStyle(style);
    return f;
  }

  std::string Generate(bool embedded, const std::string& name) {
    context->Generate(embedded);
    const std::string path = test::ScratchFile(name);
    stream->SaveToFile(path);
    test::ExpectQpdfCheck(path);
    return path;
  }

  std::unique_ptr<TMemoryStream> stream;
  std::unique_ptr<TPdfContext> context;
  TPdfPage* page = nullptr;
};

TEST_F(Type3Test, TheFaceIsARasterFaceMeasuredAndDrawnFromItsStrike) {
  const TStrike& strike = TestStrike();
  ASSERT_EQ(strike.Cell(), 16);
  TFontManager& fm = FontManager();
  const TPhysicalFamily* family = fm.Families.Find(RemoveSpaces(kFamily));
  ASSERT_NE(family, nullptr);
  const TPhysicalFont* face = family->Physical[0];
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->FontType, kFontTypeRaster);
  EXPECT_EQ(face->UniqueName, "FoliumTestBitmapRegular");
  EXPECT_EQ(family->Physical[1], nullptr);

  // Widths at em 10000 from the strike's advances: 12 pixels of a 16-pixel em.
  TLogicalFont& log = fm.SelectFont(kFamily, false, false);
  EXPECT_EQ(log.PhysFont, face);
  EXPECT_EQ(fm.CharWidth(u'L'), strike.Glyphs.at(u'L').Advance * 1000 / strike.Cell());
  // A character the face lacks: the failure counts as one em.
  EXPECT_EQ(fm.CharWidth(u'a'), 1000);

  // Text metrics at the strike's own size and scaled to twice it.
  struct TCase {
    int Size;
    TTextMetric Expected;
  };
  for (const TCase& c : {TCase{12, {16, 14, 2, 0, 0}}, TCase{24, {32, 28, 4, 0, 0}}}) {
    const TTextMetric m = GetTextMetrics(Font(c.Size));
    EXPECT_EQ(m.Height, c.Expected.Height) << c.Size;
    EXPECT_EQ(m.Ascent, c.Expected.Ascent) << c.Size;
    EXPECT_EQ(m.Descent, c.Expected.Descent) << c.Size;
    EXPECT_EQ(m.InternalLeading, c.Expected.InternalLeading) << c.Size;
    EXPECT_EQ(m.ExternalLeading, c.Expected.ExternalLeading) << c.Size;
  }

  // At a cell height of 96 pixels every strike pixel is a 6 x 6 square.
  TFont cell;
  cell.SetName(Utf8ToWide(kFamily));
  cell.SetHeight(kM);
  TFontHandle& handle = cell.GetHandle();
  for (char16_t ch : {u'L', u'Q', u'8', char16_t{0x2588}}) {
    const TMonoBitmap glyph = handle.RenderChar(ch, 4 * kM, 2 * kM);
    int wrong = 0;
    for (int y = 0; y < glyph.Height; ++y)
      for (int x = 0; x < glyph.Width; ++x)
        if (glyph.Ink(x, y) != (x < 6 * 16 && y < kM && strike.Ink(ch, x / 6, y / 6))) ++wrong;
    EXPECT_EQ(wrong, 0) << static_cast<int>(ch);
  }
  // A character the face lacks draws the default character, a hollow box.
  EXPECT_EQ(handle.RenderChar(u'a', 4 * kM, 2 * kM).Pixels, handle.RenderChar(0x25A1, 4 * kM, 2 * kM).Pixels);

  // A cell of 40 pixels scales by 2.5: the 10 x 14 capital stands on the
  // baseline 35 pixels down, 25 pixels wide.
  cell.SetHeight(40);
  const TMonoBitmap e = cell.GetHandle().RenderChar(u'E', 100, 50);
  int left = e.Width, right = -1, top = e.Height, bottom = -1;
  for (int y = 0; y < e.Height; ++y)
    for (int x = 0; x < e.Width; ++x)
      if (e.Ink(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 24);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 34);
}

TEST_F(Type3Test, GlyphProceduresFillTheInkWithRectangles) {
  context->SetFont(Font(12));
  EXPECT_EQ(context->GetCurFontHeight(), 16);
  EXPECT_EQ(context->GetCurFontBaseLine(), 14);
  const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::u16string others = u"0123456789.-";
  page->AddWordW(u"L\u2588", 7200, 7200);
  page->AddWordW(letters, 7200, 14400);
  page->AddWordW(others, 7200, 21600);
  const std::string path = Generate(true, "type3.pdf");

  const test::TRun fonts = test::Run({"pdffonts", path});
  EXPECT_TRUE(std::regex_search(fonts.Output, std::regex("AAAAAA\\+FoliumTestBitmapRegular\\s+Type 3\\s")))
      << fonts.Output;

  const TType3 t3 = TType3::Read(test::QpdfNormalForm(path));
  EXPECT_NE(t3.Font.find("/FontMatrix [\n    0.001\n    0\n    0\n    0.001\n    0\n    0\n  ]"), std::string::npos)
      << t3.Font;
  EXPECT_NE(t3.Font.find("/FontBBox [\n    0\n    0\n    1000\n    1000\n  ]"), std::string::npos) << t3.Font;
  // Codes from 32 (the space) in character order: the space, "-", ".",
  // digits, capitals, the block.
  std::vector<std::string> expectedNames;
  std::u16string used = u" -." + others.substr(0, 10) + letters + u"\u2588";
  for (char16_t ch : used) expectedNames.push_back(Name(ch));
  ASSERT_EQ(t3.Differences, expectedNames);
  EXPECT_EQ(t3.Codes.front(), 32);
  ASSERT_EQ(t3.Widths.size(), used.size());
  ASSERT_EQ(t3.Procs.size(), used.size());

  const TStrike& strike = TestStrike();
  for (size_t i = 0; i < used.size(); ++i) {
    const char16_t ch = used[i];
    ASSERT_TRUE(t3.Procs.count(t3.Differences[i])) << t3.Differences[i];
    const TProc& p = t3.Procs.at(t3.Differences[i]);
    EXPECT_EQ(t3.Widths[i], 750);
    EXPECT_EQ(p.Content.rfind(std::to_string(t3.Widths[i]) + " 0 0 0 " + std::to_string(t3.Widths[i]) + " 1000 d1", 0),
              0u)
        << p.Content;
    EXPECT_EQ(p.Content.substr(p.Content.size() - 2), " f") << p.Content;

    // Pixel (x, y) of the traced cell covers glyph space x from x * 1000 / m
    // and y downwards from 1000 - y * 1000 / m. Each ink pixel's centre lies in
    // exactly one rectangle, no paper pixel's in any, and the rectangles cover
    // exactly the ink's area: their union is the ink and they do not overlap.
    int64_t inkArea = 0, rectArea = 0, wrong = 0;
    for (const TRect& r : p.Rects) rectArea += int64_t{r.W} * r.H;
    for (int y = 0; y < kM; ++y)
      for (int x = 0; x < kColumns; ++x) {
        const int x0 = x * 1000 / kM, x1 = (x + 1) * 1000 / kM;
        const int y1 = 1000 - y * 1000 / kM, y0 = 1000 - (y + 1) * 1000 / kM;
        const bool ink = x < 6 * 16 && strike.Ink(ch, x / 6, y / 6);
        if (ink) inkArea += int64_t{x1 - x0} * (y1 - y0);
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        int covered = 0;
        for (const TRect& r : p.Rects)
          if (cx > r.X && cx < r.X + r.W && cy > r.Y && cy < r.Y + r.H) ++covered;
        if (covered != (ink ? 1 : 0)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << Name(ch) << ": " << p.Content;
    EXPECT_EQ(rectArea, inkArea) << Name(ch) << ": " << p.Content;
  }
  // Rows with the same runs make one band: the L is its stem above its foot,
  // the block one rectangle as large as the cell, the space nothing.
  EXPECT_EQ(t3.Procs.at("L").Content, "750 0 0 0 750 1000 d1 0 250 125 750 re 0 125 625 125 re f");
  EXPECT_EQ(t3.Procs.at("block").Content, "750 0 0 0 750 1000 d1 0 0 750 1000 re f");
  EXPECT_EQ(t3.Procs.at("space").Content, "750 0 0 0 750 1000 d1 f");

  // The text comes back through the Unicode map.
  const test::TRun text = test::Run({"pdftotext", "-layout", path, "-"});
  EXPECT_NE(text.Output.find("L\xE2\x96\x88"), std::string::npos) << text.Output;
  EXPECT_NE(text.Output.find(WideToUtf8(letters)), std::string::npos) << text.Output;
  EXPECT_NE(text.Output.find(WideToUtf8(others)), std::string::npos) << text.Output;

  // Drawn by poppler: the glyph cell (16 points, the em) stands on the baseline
  // 14 points below the word's top, at 72 points; the L's stem is 2 points wide
  // and 12 high above a foot 10 points wide and 2 high, 2 points above the
  // baseline; the block fills its 12 x 16 point cell. At 144 dots per inch a
  // point is two pixels.
  const test::TRaster r = test::RenderPage(path, 1, 144);
  struct TProbe {
    double X, Y;  // points
    bool Ink;
  };
  const TProbe probes[] = {
      {73, 76, true},   {73, 71, true},   {80, 83, true},   // stem, its top, foot
      {78, 76, false},  {78, 85, false},  {76, 69, false},  // beside the stem, below the foot, above the cell
      {90, 78, true},   {85, 71, true},   {95, 85, true},   // block
      {90, 69, false},  {90, 87, false},  {97, 78, false},  // above, below, right of the block
  };
  for (const TProbe& p : probes)
    EXPECT_TRUE(test::Near(r.Pixel(static_cast<int>(2 * p.X), static_cast<int>(2 * p.Y)), p.Ink ? 0x000000 : 0xFFFFFF, 40))
        << p.X << "," << p.Y << " ink " << p.Ink;
}

TEST_F(Type3Test, MissingStylesAreImitatedOnTheTracedFont) {
  // The face is regular only: italic and bold are drawn with it, slanted and
  // overprinted, also when fonts are referenced by name.
  context->SetFont(Font(12, TFontStyle::fsItalic));
  page->AddWordW(u"\u2588", 7200, 7200);
  context->SetFont(Font(12, TFontStyle::fsBold));
  page->AddWordW(u"L", 7200, 14400);
  const std::string path = Generate(false, "type3-styles.pdf");

  const std::string& s = page->GetData();
  EXPECT_NE(s.find(" 1 0 0.2 -1 72 86 Tm(\")Tj 1 0 0 -1 72 86 Tm"), std::string::npos) << s;
  EXPECT_NE(s.find("(!)Tj 0.16 0 Td(!)Tj 0 0.16 Td(!)Tj -0.16 0 Td(!)Tj 1 0 0 -1 72 158 Tm"),
            std::string::npos)
      << s;
  // One Type3 font serves both styles.
  const test::TRun fonts = test::Run({"pdffonts", path});
  EXPECT_TRUE(std::regex_search(fonts.Output, std::regex("FoliumTestBitmapRegular\\s+Type 3\\s"))) << fonts.Output;
  const std::string qdf = test::QpdfNormalForm(path);
  ASSERT_NE(qdf.find("/Subtype /Type3"), std::string::npos);
  EXPECT_EQ(qdf.find("/Subtype /Type3"), qdf.rfind("/Subtype /Type3"));

  // The slanted block leans right by a fifth of the height above the baseline
  // (86 points): 15 points up it spans 75 to 87, a point up 72.2 to 84.2.
  const test::TRaster r = test::RenderPage(path, 1, 144);
  struct TProbe {
    double X, Y;
    bool Ink;
  };
  const TProbe probes[] = {
      {73, 72, false}, {86, 72, true}, {73, 85, true}, {85.5, 85, false},
      {73, 150, true},  // the bold L's stem
  };
  for (const TProbe& p : probes)
    EXPECT_TRUE(test::Near(r.Pixel(static_cast<int>(2 * p.X), static_cast<int>(2 * p.Y)), p.Ink ? 0x000000 : 0xFFFFFF, 40))
        << p.X << "," << p.Y << " ink " << p.Ink;
}

TEST(Type3TestFace, IsWhatItsGeneratorWrites) {
  const std::string out = test::ScratchFile("folium-test-bitmap.bdf");
  const test::TRun run =
      test::Run({"/usr/bin/python3", FOLIUM_TEST_DATA_DIR "/fonts/make_test_bitmap.py", out});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(test::ReadFile(out), test::ReadFile(FOLIUM_TEST_DATA_DIR "/fonts/folium-test-bitmap.bdf"));
}

}  // namespace
}  // namespace folium

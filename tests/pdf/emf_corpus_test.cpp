// Metafiles as producers write them (tests/data/emf: files written by
// make_emf.py in the patterns of real programs, and files LibreOffice,
// Inkscape and gnuplot wrote), each placed on a page at its natural size as
// vectors and as a raster: both pass qpdf; poppler's vector page shows what
// the Cairo rasteriser draws; every word of the text records is on the page
// where the record puts it; the raster keeps the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/stream.h>

#include "platform/raster_compare.h"
#include "support/test_support.h"

namespace folium {
namespace {

struct TWordBox {
  std::string Text;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The words pdftotext finds on page 1, with their boxes in points.
std::vector<TWordBox> Words(const std::string& pdf) {
  const test::TRun run = test::Run({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<TWordBox> words;
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(run.Output.begin(), run.Output.end(), word), end; it != end; ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

// The picture on a page of its own natural size, as vectors or as a raster.
std::string Place(const TMetafile& m, const std::string& name, bool raster) {
  const std::string path = test::ScratchFile(name + (raster ? "-raster.pdf" : ".pdf"));
  TFileStream file(path, TFileMode::fmCreate);
  TPdfContext pdf(&file, m.GetWidth(), m.GetHeight(), 0, 0, "", "");
  pdf.AddPage()->WriteImage(0, 0, m.GetWidth(), m.GetHeight(), &m, raster);
  pdf.Generate(true);
  file.Flush();
  return path;
}

// A point (picture pixels) that lies inside the box of the word.
struct TWordAt {
  std::string Word;
  double X, Y;
};

// The share of pixels in a rectangle near a colour (0x00RRGGBB).
double Share(const test::TPixels& pixels, int l, int t, int r, int b, unsigned colour) {
  int near = 0, all = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      ++all;
      near += test::Near(pixels(x, y), colour, 60);
    }
  return all == 0 ? 0 : double(near) / all;
}

struct TColourCheck {
  int Left, Top, Right, Bottom;
  unsigned Colour;
  double Least, Most;  // share of the rectangle's pixels near the colour
};

// A brush pattern tiled in 8 x 8 device pixels (one picture pixel each here)
// from an origin: most pixels of the rectangle show the foreground where the
// cell's bit is set (the leftmost pixel in the high bit) and the background
// elsewhere. A fill in the pattern's average colour matches neither.
struct TCellCheck {
  int Left, Top, Right, Bottom;
  std::array<uint8_t, 8> Rows;
  unsigned Foreground, Background;
  int OriginX = 0, OriginY = 0;
};

struct TCase {
  const char* File;
  std::vector<std::string> Words;  // every word of the text records
  std::vector<TWordAt> Places;
  std::vector<TColourCheck> Colours;  // on the vector page and in the rasteriser's picture
  std::vector<TCellCheck> Cells = {};  // likewise
};

const unsigned kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00C000, kWhite = 0xFFFFFF,
               kBlack = 0x000000;

const std::array<uint8_t, 8> kDiagCross = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
const std::array<uint8_t, 8> kStripes = {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99};
const unsigned kPale = 0xFFFFCC;

std::vector<TCase> Cases() {
  const std::vector<TColourCheck> metric = {{60, 60, 240, 170, kBlue, 0.95, 1}};
  const std::vector<TWordAt> metricText = {{"Metric", 45, 215}};
  return {
      {"emf_text_empty_bounds.emf", {"North", "East", "South", "West"},
       {{"North", 50, 52}, {"East", 250, 52}, {"South", 50, 212}, {"West", 250, 212}}, {}},
      {"emf_text_device_bounds.emf", {"Scaled", "Apart"}, {{"Scaled", 70, 132}, {"Apart", 270, 232}}, {}},
      {"emf_text_center_baseline.emf", {"Alpha", "Beta", "Gamma", "Corner"},
       {{"Alpha", 80, 143}, {"Beta", 200, 143}, {"Gamma", 320, 143}, {"Corner", 370, 272}}, {}},
      {"emf_text_update_cp.emf", {"First", "Second"}, {{"First", 50, 132}, {"Second", 100, 132}}, {}},
      {"emf_text_dx.emf", {"W", "I", "D", "E"}, {{"W", 51, 72}, {"I", 83, 72}, {"D", 128, 72}, {"E", 167, 72}}, {}},
      // Advances from faces narrower and wider than the one drawing the text:
      // each character where its advance puts it, the words whole.
      {"emf_text_other_faces.emf", {"Content", "Analysis", "Toolkit", "Quarterly", "Revenue", "Summary"},
       {{"Content", 30, 70}, {"Toolkit", 200, 70}, {"Summary", 280, 150}}, {}},
      {"emf_text_ansi.emf", {"Caf\u00e9", "cr\u00e8me", "Ansi", "baseline"},
       {{"Caf\u00e9", 50, 72}, {"Ansi", 50, 193}}, {}},
      {"emf_text_codepages.emf",
       {"\u041f\u0440\u0438\u0432\u0435\u0442", "\u043c\u0438\u0440",
        "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", "\u03ba\u03cc\u03c3\u03bc\u03b5",
        "\u017dlu\u0165ou\u010dk\u00fd", "k\u016f\u0148"},
       {{"\u041f\u0440\u0438\u0432\u0435\u0442", 50, 52},
        {"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", 50, 112},
        {"\u017dlu\u0165ou\u010dk\u00fd", 50, 172}},
       {}},
      // Opaque text cells in the background colour over the band; transparent
      // text leaves the band; the ETO_OPAQUE rectangle filled.
      {"emf_text_background.emf", {"Opaque", "Clear", "Boxed"}, {{"Opaque", 50, 52}, {"Clear", 50, 102}},
       {{42, 44, 110, 62, 0xFFFF00, 0.4, 1}, {42, 44, 110, 62, kBlue, 0, 0.05},
        {42, 94, 95, 112, 0xFFFF00, 0, 0.01}, {42, 94, 95, 112, kBlue, 0.4, 1},
        {32, 192, 198, 248, 0x00C000, 0.6, 1}}},
      {"emf_text_escapement.emf", {"Upwards", "Level"}, {{"Upwards", 52, 150}, {"Level", 240, 143}}, {}},
      {"emf_bitmap_fullsize.emf", {}, {},
       {{10, 10, 70, 50, kBlue, 0.95, 1}, {90, 10, 150, 50, kRed, 0.95, 1}, {10, 70, 110, 110, kGreen, 0.95, 1},
        {123, 83, 137, 97, 0x00FFFF, 0.95, 1}}},
      {"emf_mm_lometric.emf", {"Metric"}, metricText, metric},
      {"emf_mm_himetric.emf", {"Metric"}, metricText, metric},
      {"emf_mm_loenglish.emf", {"Metric"}, metricText, metric},
      {"emf_mm_hienglish.emf", {"Metric"}, metricText, metric},
      {"emf_mm_twips.emf", {"Metric"}, metricText, metric},
      {"emf_mm_switches.emf", {"Bar0", "Bar1", "Bar2", "Bar3", "Bar4", "Bar5"},
       {{"Bar0", 28, 50}, {"Bar1", 88, 80}, {"Bar5", 328, 80}},
       {{25, 160, 55, 260, 0x00A000, 0.95, 1}}},
      // Hatched and monochrome pattern brushes tile their pattern: red
      // diagonal crosses over the yellow background, the pattern's 0 bits in
      // the text colour (blue) and its 1 bits in the background colour, and
      // red crosses over the white page with a transparent background.
      {"emf_brushes.emf", {}, {}, {{30, 30, 180, 130, kBlack, 0, 0.01}},
       {{30, 30, 180, 130, kDiagCross, kRed, 0xFFFF00},
        {220, 30, 370, 130, kStripes, kBlue, 0xFFFF00},
        {30, 170, 180, 270, kStripes, kBlue, 0xFFFF00},
        {220, 170, 370, 270, kDiagCross, kRed, kWhite}}},
      // The six hatch styles; the last with the brush origin 4 pixels to the right.
      {"emf_hatches.emf", {}, {}, {},
       {{23, 23, 127, 137, {0, 0, 0, 0, 0xFF, 0, 0, 0}, kRed, kPale},
        {148, 23, 252, 137, {8, 8, 8, 8, 8, 8, 8, 8}, 0x008000, kPale},
        {273, 23, 377, 137, {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1}, kBlue, kPale},
        {23, 158, 127, 272, {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80}, 0x800080, kPale},
        {148, 158, 252, 272, {8, 8, 8, 8, 0xFF, 8, 8, 8}, kBlack, kPale},
        {273, 158, 377, 272, kDiagCross, 0xFF8000, kPale, 4, 0}}},
      // Dashes leave gaps: the first gap of a cosmetic dash (18 on, 6 off),
      // of a dash 4 wide (72 on, 24 off) and of a pen's own style (30 on, 10 off).
      {"emf_pens.emf", {}, {},
       {{40, 27, 43, 34, kWhite, 0.9, 1}, {96, 41, 112, 50, kWhite, 0.9, 1}, {52, 265, 58, 276, kWhite, 0.9, 1},
        {22, 27, 36, 34, kBlack, 0.1, 1}}},
      {"emf_short_color_table.emf", {"After", "the", "bitmap"}, {{"After", 50, 212}},
       {{25, 25, 115, 135, kBlue, 0.95, 1}, {125, 25, 215, 135, kRed, 0.95, 1},
        {250, 30, 370, 130, kGreen, 0.95, 1}}},
      {"emf_libreoffice_diagram.emf", {"Client", "Server", "Database", "layer"}, {}, {}},
      {"emf_gnuplot_chart.emf", {"Growth", "curve", "Quarter", "Revenue", "Forecast", "Actual"}, {}, {}},
      {"emf_inkscape_diagram.emf", {}, {}, {}},
      {"anisotropic.emf", {}, {}, {}},
      {"emfplus.emf", {}, {}, {}},
      {"stretchdibits24.emf", {}, {}, {}},
  };
}

void PrintTo(const TCase& c, std::ostream* os) { *os << c.File; }

class EmfCorpus : public ::testing::TestWithParam<TCase> {
 protected:
  static void SetUpTestSuite() { test::UseTestFonts(); }
};

TEST_P(EmfCorpus, VectorAndRasterShowThePicture) {
  const TCase& c = GetParam();
  TMetafile m;
  m.LoadFromFile(std::string(FOLIUM_TEST_DATA_DIR) + "/emf/" + c.File);
  const int w = m.GetWidth(), h = m.GetHeight();
  const std::string name = std::string(c.File).substr(0, std::string(c.File).size() - 4);
  const std::string vector = Place(m, name, false);
  test::ExpectQpdfCheck(vector);
  const std::string raster = Place(m, name, true);
  test::ExpectQpdfCheck(raster);

  // Every word of the text records, inside the page, not all at one point.
  const std::vector<TWordBox> words = Words(vector);
  std::map<std::string, TWordBox> found;
  for (const TWordBox& word : words) {
    EXPECT_GE(word.Left, -1) << word.Text;
    EXPECT_GE(word.Top, -1) << word.Text;
    EXPECT_LE(word.Right, w + 1) << word.Text;
    EXPECT_LE(word.Bottom, h + 1) << word.Text;
    found.emplace(word.Text, word);
  }
  for (const std::string& word : c.Words) EXPECT_EQ(found.count(word), 1u) << word;
  if (words.size() > 1) {
    bool apart = false;
    for (const TWordBox& word : words)
      apart = apart || std::abs(word.Left - words[0].Left) > 5 || std::abs(word.Top - words[0].Top) > 5;
    EXPECT_TRUE(apart) << "all words at one point";
  }
  for (const TWordAt& at : c.Places) {
    const auto it = found.find(at.Word);
    if (it == found.end()) continue;
    const TWordBox& b = it->second;
    EXPECT_TRUE(at.X >= b.Left - 3 && at.X <= b.Right + 3 && at.Y >= b.Top - 3 && at.Y <= b.Bottom + 3)
        << at.Word << " at (" << b.Left << ", " << b.Top << ") - (" << b.Right << ", " << b.Bottom << "), not over ("
        << at.X << ", " << at.Y << ")";
  }

  // Poppler's page against the Cairo rasteriser.
  TBitmap reference(w, h);
  m.Draw(reference);
  const test::TRaster page = test::RenderPage(vector, 1);
  ASSERT_EQ(page.Width, w);
  ASSERT_EQ(page.Height, h);
  auto rgb = [](TColor colour) {
    return unsigned((colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
  };
  const test::TPixels drawn = [&](int x, int y) {
    return x < 0 || y < 0 || x >= w || y >= h ? 0xFFFFFFu : rgb(reference.GetPixel(x, y));
  };
  const test::TPixels onPage = [&](int x, int y) {
    return x < 0 || y < 0 || x >= w || y >= h ? 0xFFFFFFu : page.Pixel(x, y);
  };
  test::ExpectSamePicture(onPage, drawn, w, h);
  for (const TColourCheck& k : c.Colours) {
    for (const auto& [what, pixels] : {std::pair{"page", onPage}, std::pair{"rasteriser", drawn}}) {
      const double share = Share(pixels, k.Left, k.Top, k.Right, k.Bottom, k.Colour);
      EXPECT_TRUE(share >= k.Least && share <= k.Most)
          << what << ": " << share << " of (" << k.Left << ", " << k.Top << ") - (" << k.Right << ", " << k.Bottom
          << ") near " << std::hex << k.Colour;
    }
  }

  for (const TCellCheck& k : c.Cells) {
    for (const auto& [what, pixels] : {std::pair{"page", onPage}, std::pair{"rasteriser", drawn}}) {
      // Counted apart for the two colours: a sparse hatch in the wrong
      // direction still matches most of its background.
      int match[2] = {0, 0}, all[2] = {0, 0};
      for (int y = k.Top; y < k.Bottom; ++y)
        for (int x = k.Left; x < k.Right; ++x) {
          const int u = ((x - k.OriginX) % 8 + 8) % 8, v = ((y - k.OriginY) % 8 + 8) % 8;
          const int fore = (k.Rows[size_t(v)] >> (7 - u)) & 1;
          ++all[fore];
          match[fore] += test::Near(pixels(x, y), fore ? k.Foreground : k.Background, 60);
        }
      for (int fore : {0, 1})
        EXPECT_GE(match[fore], all[fore] * 4 / 5)
            << what << ": " << (fore ? "foreground" : "background") << " of the pattern in (" << k.Left << ", "
            << k.Top << ") - (" << k.Right << ", " << k.Bottom << ") in " << std::hex << k.Foreground;
    }
  }

  // The raster page has ink where the vector page has words.
  const test::TRaster rasterPage = test::RenderPage(raster, 1);
  ASSERT_EQ(rasterPage.Width, w);
  for (const TWordBox& word : words) {
    if (word.Left < 0 || word.Top < 0 || word.Right > w || word.Bottom > h) continue;
    int ink = 0, inkVector = 0;
    for (int y = int(word.Top); y < int(word.Bottom); ++y)
      for (int x = int(word.Left); x < int(word.Right); ++x) {
        ink += !test::Near(rasterPage.Pixel(x, y), page.Pixel(int(word.Left), int(word.Top)), 90);
        inkVector += !test::Near(page.Pixel(x, y), page.Pixel(int(word.Left), int(word.Top)), 90);
      }
    EXPECT_GT(ink, inkVector / 3) << "raster text of " << word.Text;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, EmfCorpus, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& p) {
                           std::string name = p.param.File;
                           name = name.substr(0, name.size() - 4);
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// A picture of a large natural size placed small becomes a raster of the
// placed size (about 200 dpi), not of its natural size, and shows its text.
TEST(EmfRaster, LargeFrameIsRasterisedAtItsPlacedSize) {
  test::UseTestFonts();
  TMetafile m;
  m.SetWidth(14031);
  m.SetHeight(9921);
  {
    TMetafileCanvas c(m);
    c.SelectStockObject(NULL_PEN);
    c.SetBrush({BS_SOLID, clBlue, 0});
    c.Rectangle(0, 0, 7000, 9921);
    TEmfLogFont font;
    font.Height = -2000;
    font.FaceName = u"Liberation Sans";
    c.SetFont(font);
    c.TextOut(7500, 3000, u"Large");
  }
  const std::string path = test::ScratchFile("large.pdf");
  {
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext pdf(&file, 300, 212, 0, 0, "", "");
    pdf.AddPage()->WriteImage(0, 0, 300, 212, &m, true);
    pdf.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const test::TRun images = test::Run({"pdfimages", "-list", path});
  EXPECT_NE(images.Output.find(" 833   589 "), std::string::npos) << images.Output;
  const test::TRaster page = test::RenderPage(path, 1);
  EXPECT_TRUE(test::Near(page.Pixel(50, 100), 0x0000FF, 30));
  int ink = 0;  // the word's glyphs on the right half
  for (int y = 40; y < 100; ++y)
    for (int x = 160; x < 290; ++x) ink += test::Near(page.Pixel(x, y), 0x000000, 100);
  EXPECT_GT(ink, 300);
}

TEST(EmfCorpusErrors, EmfPlusOnlyFilesAreRefused) {
  TMetafile m;
  try {
    m.LoadFromFile(std::string(FOLIUM_TEST_DATA_DIR) + "/emf/emf_plus_only.emf");
    ADD_FAILURE() << "loaded";
  } catch (const EFormatError& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kUnsupported) << e.what();
    EXPECT_NE(std::string(e.what()).find("EMF+ only metafiles are not supported"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace folium

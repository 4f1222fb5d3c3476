// Metafile text in a document goes through the document's fonts as its own
// text does: the registry's faces, a fallback face for characters the face
// lacks, shaping, and the same warnings. Judged by poppler (pdftotext,
// pdffonts), MuPDF (the glyphs each text draws) and qpdf.

#include <folium/component/folium.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/platform/font.h>
#include <folium/platform/metafile.h>

#include "pdf/pdf_fixture.h"
#include "platform/emf.h"
#include "platform/emf_builder.h"
#include "support/damaged_font.h"
#include "support/test_support.h"

namespace folium {
namespace {

// An EXTTEXTOUTW record of text at (x, y) with advances dx (none when empty)
// and options, and the records that select a font of the family, em size
// and escapement before it.
std::string TextFile(const std::u16string& family, int32_t em, const std::vector<std::pair<TEmfPoint, std::u16string>>& texts,
                     const std::vector<std::vector<int32_t>>& advances = {}, uint32_t options = 0) {
  using test::TEmfBuilder;
  TEmfBuilder b;
  b.Frame(0, 0, 399, 59);
  std::string font;
  TEmfBuilder::Put(font, 1);  // handle
  for (int32_t v : {-em, 0, 0, 0, 400}) TEmfBuilder::Put(font, uint32_t(v));
  TEmfBuilder::Put(font, 0);  // italic, underline, strike-out, character set (ANSI)
  TEmfBuilder::Put(font, 0);  // precisions, quality, pitch and family
  std::u16string face = family;
  face.resize(32, u'\0');
  for (char16_t c : face) font += {char(c & 0xFF), char(c >> 8)};
  b.Raw(82, font);  // EXTCREATEFONTINDIRECTW
  b.Add(37, {1});   // SELECTOBJECT
  for (size_t t = 0; t < texts.size(); ++t) {
    const auto& [at, text] = texts[t];
    const std::vector<int32_t> dx = t < advances.size() ? advances[t] : std::vector<int32_t>{};
    std::string body;
    for (uint32_t v : {0u, 0u, 399u, 59u, 1u, 0u, 0u}) TEmfBuilder::Put(body, v);  // bounds, mode, scales
    TEmfBuilder::Put(body, uint32_t(at.X));
    TEmfBuilder::Put(body, uint32_t(at.Y));
    TEmfBuilder::Put(body, uint32_t(text.size()));
    TEmfBuilder::Put(body, 76);  // offString
    TEmfBuilder::Put(body, options);
    for (uint32_t v : {0u, 0u, 0u, 0u}) TEmfBuilder::Put(body, v);  // rectangle
    const size_t stringBytes = (text.size() * 2 + 3) / 4 * 4;
    TEmfBuilder::Put(body, dx.empty() ? 0u : uint32_t(76 + stringBytes));  // offDx, from the record's start
    for (char16_t c : text) body += {char(c & 0xFF), char(c >> 8)};
    while (body.size() % 4 != 0) body += '\0';
    for (int32_t v : dx) TEmfBuilder::Put(body, uint32_t(v));
    b.Raw(84, body);  // EXTTEXTOUTW
  }
  return b.Bytes();
}

// A document of one metafile, 400 by 60 points (natural: at its own size),
// then a paragraph of 12-point Liberation Sans for each of texts, written to
// name; returns the file.
std::string Generate(TFolium& folium, const std::string& emf, const std::vector<std::u16string>& texts,
                     const std::string& name, bool natural = false) {
  folium.SetPdfOptions(test::Reproducible());
  TMetafile m;
  m.LoadFromBytes(emf);
  TRenderCell* section = folium.GetDocument().GetSection(0);
  section->AddParagraph()->AddItem(
      0, 0, std::make_unique<TRenderImage>(natural ? m.GetWidth() : 400, natural ? m.GetHeight() : 60, m, false));
  for (const std::u16string& text : texts) {
    TFont font;
    font.SetName(u"Liberation Sans");
    font.SetEmSize(12);
    section->AddParagraph()->AddText(text, font);
  }
  const std::string path = test::ScratchFile(name);
  folium.SetFileName(Utf8ToWide(path));
  folium.GenerateToFile();
  test::ExpectQpdfCheck(path);
  return path;
}

// A glyph MuPDF draws: its font, its glyph (name or number), what it stands
// for, and whether it is drawn at 12 points upright (the paragraphs).
struct TGlyph {
  std::string Font, Glyph, Unicode;
  bool Paragraph = false;
};

std::vector<TGlyph> Glyphs(const std::string& pdf) {
  const test::TRun run = test::Run({"mutool", "trace", pdf, "1"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<TGlyph> out;
  static const std::regex span(R"re(<span font="([^"]*)".* trm="([^"]*)")re");
  static const std::regex glyph(R"re(<g unicode="([^"]*)" glyph="([^"]*)")re");
  std::string font;
  bool paragraph = false;
  std::smatch m;
  std::istringstream lines(run.Output);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, m, span)) {
      font = m[1];
      paragraph = m[2] == "12 0 0 -12";
    }
    if (std::regex_search(line, m, glyph)) out.push_back({font, m[2], m[1], paragraph});
  }
  return out;
}

// The glyphs of the metafile or the paragraphs, spaces left out, as
// "font glyph", sorted.
std::vector<std::string> GlyphsOf(const std::vector<TGlyph>& glyphs, bool paragraph) {
  std::vector<std::string> out;
  for (const TGlyph& g : glyphs)
    if (g.Paragraph == paragraph && g.Unicode != " ") out.push_back(g.Font.substr(g.Font.find('+') + 1) + " " + g.Glyph);
  std::sort(out.begin(), out.end());
  return out;
}

// The lines of pdftotext's text, their words one space apart, without the
// marks of direction it puts around right-to-left lines; empty lines left out.
std::vector<std::string> TextLines(const std::string& pdf) {
  std::string text = test::Run({"pdftotext", pdf, "-"}).Output;
  for (const std::string mark : {"\u202B", "\u202C", "\u202A"})
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), " ");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string joined;
    for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
    if (!joined.empty()) lines.push_back(joined);
  }
  return lines;
}

class MetafileTextFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFontsWithFallbackFaces(); }
};

struct TScript {
  const char* Name;
  std::vector<std::u16string> Texts;  // one record each; empty: the texts of File's records
  std::vector<const char*> Faces;     // the fallback faces that show what Liberation Sans lacks
  // The records give advances: those of the text shaped in Liberation Sans
  // (falling back as it does), a twentieth wider, as a producer with a wider
  // face writes them.
  bool Advances = false;
  const char* File = nullptr;  // a file of tests/data/emf instead
};

// Each script drawn by a metafile draws the glyphs the same text draws in
// paragraphs: the same faces, fallback and shaping; never a missing-glyph
// box. Its lines read back as the paragraphs' do, its words whole, its
// fallback faces are embedded, and the document has no warning.
TEST_F(MetafileTextFonts, EachScriptDrawsTheGlyphsDocumentTextDraws) {
  const std::u16string arabic = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
  const std::u16string devanagari = u"\u0939\u093F\u0928\u094D\u0926\u0940 \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F";
  const std::vector<TScript> scripts = {
      {"emoji", {u"Faces \U0001F600\U0001F60D done"}, {"DejaVuSans"}},
      {"emoji with advances", {u"Faces \U0001F600\U0001F60D done"}, {"DejaVuSans"}, true},
      {"chinese and japanese", {u"\u4E2D\u6587\u5B57\u7B26\u6D4B\u8BD5 \u3072\u3089\u304C\u306A\u65E5\u672C\u8A9E"},
       {"WenQuanYiMicroHei"}, true},
      {"arabic", {arabic}, {"DejaVuSans"}},
      {"arabic with advances", {arabic}, {"DejaVuSans"}, true},
      {"arabic among latin", {u"Price \u0627\u0644\u0633\u0639\u0631 250 today"}, {"DejaVuSans"}, true},
      {"devanagari", {devanagari}, {"NotoSansDevanagari"}},
      {"devanagari with advances", {devanagari}, {"NotoSansDevanagari"}, true},
      // LibreOffice Draw's EMF of an SVG holding these scripts in Liberation Sans.
      {"libreoffice", {}, {"DejaVuSans", "WenQuanYiMicroHei", "NotoSansDevanagari"}, true, "emf_libreoffice_scripts.emf"},
  };
  for (const TScript& s : scripts) {
    SCOPED_TRACE(s.Name);
    std::string emf;
    std::vector<std::u16string> texts = s.Texts;
    if (s.File) {
      emf = test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/emf/" + s.File);
      TEmfReader reader(emf);
      TEmfRecord record;
      while (reader.Next(record))
        if (record.Type == EMR_EXTTEXTOUTW) texts.push_back(emf::ExtTextOut(record).Text);
      ASSERT_EQ(texts.size(), 5u);
    } else {
      std::vector<std::pair<TEmfPoint, std::u16string>> records;
      std::vector<std::vector<int32_t>> advances;
      for (const std::u16string& text : texts) {
        records.push_back({TEmfPoint{10, 10 + 25 * int32_t(records.size())}, text});
        if (!s.Advances) continue;
        TFontManager fonts(FontRegistry());
        fonts.Reset();
        fonts.SelectFont("Liberation Sans", false, false);
        std::vector<int32_t> widths;
        std::vector<uint8_t> starts;
        fonts.ClusterAdvances(text, "", widths, starts);
        std::vector<int32_t>& dx = advances.emplace_back();
        double at = 0;
        for (const int32_t w : widths) {
          const double next = at + w * 20 * 1.05 / 1000;
          dx.push_back(int32_t(std::lround(next) - std::lround(at)));
          at = next;
        }
      }
      emf = TextFile(u"Liberation Sans", 20, records, advances);
    }
    TFolium folium;
    const std::string pdf = Generate(folium, emf, texts, std::string(s.Name) + ".pdf", s.File != nullptr);

    const std::vector<TGlyph> glyphs = Glyphs(pdf);
    const std::vector<std::string> drawn = GlyphsOf(glyphs, false), paragraphs = GlyphsOf(glyphs, true);
    EXPECT_EQ(drawn, paragraphs);
    EXPECT_FALSE(drawn.empty());
    for (const TGlyph& g : glyphs) EXPECT_TRUE(g.Glyph != ".notdef" && g.Glyph != "0") << g.Font << " " << g.Unicode;

    // Every line twice, read alike in the picture and in the paragraphs:
    // the words whole and in their order.
    std::map<std::string, int> lines;
    for (const std::string& line : TextLines(pdf)) ++lines[line];
    EXPECT_EQ(lines.size(), texts.size());
    for (const auto& [line, count] : lines) EXPECT_EQ(count, 2) << line;
    for (const std::u16string& text : texts) {
      std::istringstream in(WideToUtf8(text));
      for (std::string w; in >> w;) {
        bool found = false;
        for (const auto& [line, count] : lines) found = found || (" " + line + " ").find(" " + w + " ") != std::string::npos;
        EXPECT_TRUE(found) << w;
      }
    }
    const std::string fonts = test::Run({"pdffonts", pdf}).Output;
    for (const char* face : s.Faces)
      EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+" + std::string(face) + "\\S* +TrueType"))) << fonts;
    EXPECT_EQ(fonts.find("Emoji"), std::string::npos) << fonts;
    EXPECT_EQ(folium.GetWarnings(), std::vector<std::string>{});
  }
}

// What metafile text loses reaches the document's warnings as its own
// text's losses do, and its characters still come back.
TEST_F(MetafileTextFonts, LossesAreTheDocumentsWarnings) {
  const struct {
    const char* Name;
    std::u16string Family, Text;
    std::vector<std::string> Warnings;
  } kCases[] = {
      {"family stands in", u"Helvetica Neue", u"Substituted",
       {"Font family \"Helvetica Neue\" is not available; \"Liberation Sans\" stands in for it"}},
      // Noto Color Emoji has the rocket as bitmaps only: no face to draw it with.
      {"no face shows it", u"Liberation Sans", u"Rocket \U0001F680 \U00020000",
       {"No installed font can show U+1F680", "No installed font can show U+20000"}},
      {"nothing lost", u"Liberation Sans", u"Faces \U0001F600 \u4E2D\u6587", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFolium folium;
    const std::string pdf = Generate(folium, TextFile(c.Family, 20, {{{10, 10}, c.Text}}), {}, "warn.pdf");
    EXPECT_EQ(folium.GetWarnings(), c.Warnings);
    EXPECT_NE(test::Run({"pdftotext", pdf, "-"}).Output.find(WideToUtf8(c.Text)), std::string::npos);
  }
}

// A damaged face named by a metafile is passed over as document text's is:
// the text is drawn in the face that stands in, with the warnings.
TEST(MetafileTextDamagedFace, IsPassedOverWithAWarning) {
  const std::string dir = test::ScratchDir();
  const std::string damaged = dir + "/DejaVuSans.ttf";
  test::WriteFile(damaged, test::DamagedFace("truncated glyf"));
  std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             dir + "/LiberationSans-Regular.ttf", std::filesystem::copy_options::overwrite_existing);
  RebuildFontManager(*TFontConfig::FromDirectories({dir}, dir + "/cache"));
  ASSERT_NE(FontManager().Physicals.Find("DejaVuSans"), nullptr) << "fontconfig refused the file";
  {
    TFolium folium;
    const std::string pdf = Generate(folium, TextFile(u"DejaVu Sans", 20, {{{10, 10}, u"Damaged face"}}), {},
                                     "damaged.pdf");
    EXPECT_NE(test::Run({"pdftotext", pdf, "-"}).Output.find("Damaged face"), std::string::npos);
    const std::string fonts = test::Run({"pdffonts", pdf}).Output;
    EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+LiberationSans +TrueType"))) << fonts;
    EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
    const std::vector<std::string>& warnings = folium.GetWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Font file \"" + damaged + "\" is damaged and was skipped: ", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1], "Font family \"DejaVu Sans\" is not available; \"Liberation Sans\" stands in for it");
  }
  test::UseTestFonts();
  test::UseTestFontsWithFallbackFaces();
}

// Where the record gives advances, the characters stand where they put
// them: a character of two UTF-16 units advances by both units' advances,
// and right-to-left words stand from the right, the first word rightmost.
TEST_F(MetafileTextFonts, RecordAdvancesPlaceTheCharacters) {
  // Ideographs an em and a half apart, then an emoji whose advance the
  // record gives on either unit, each followed by an ideograph.
  const std::u16string wide = u"\u4E2D\u6587\u5B57";
  const std::u16string emoji = u"\U0001F600\u4E2D";
  const std::u16string arabic = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
  std::vector<int32_t> arabicDx(arabic.size(), 12);
  arabicDx[5] = 40;  // a wide gap between the words
  TFolium folium;
  const std::string pdf = Generate(
      folium,
      TextFile(u"Liberation Sans", 20,
               {{{10, 5}, wide}, {{200, 5}, emoji}, {{300, 5}, emoji}, {{10, 35}, arabic}},
               {{30, 30, 30}, {30, 0, 20}, {0, 30, 20}, arabicDx}),
      {}, "advances.pdf");
  std::map<std::string, std::vector<test::TWordBox>> byText;
  for (const test::TWordBox& w : test::WordBoxes(pdf)) byText[w.Text].push_back(w);
  for (auto& [text, boxes] : byText)
    std::sort(boxes.begin(), boxes.end(), [](const test::TWordBox& a, const test::TWordBox& b) { return a.XMin < b.XMin; });
  const std::string zhong = WideToUtf8(u"\u4E2D");
  ASSERT_EQ(byText[zhong].size(), 3u);
  // The picture's left edge: the first ideograph starts 10 units into it.
  const double x0 = byText[zhong][0].XMin - 10;
  const auto at = [&](const std::string& text, size_t n) {
    const auto it = byText.find(text);
    return it == byText.end() || it->second.size() <= n ? -1000.0 : it->second[n].XMin - x0;
  };
  EXPECT_NEAR(at(WideToUtf8(u"\u6587"), 0), 40, 1.5);
  EXPECT_NEAR(at(WideToUtf8(u"\u5B57"), 0), 70, 1.5);
  // After the emoji, 30 units on, whichever unit carries its advance.
  EXPECT_NEAR(at(zhong, 1), 230, 1.5);
  EXPECT_NEAR(at(zhong, 2), 330, 1.5);
  // The first Arabic word on the right, the second word and the gap (12
  // units a letter, 40 the space) before it; each word starts on its right
  // where the record's advances start it.
  // (Read back as they stand, from the left.)
  std::u16string firstSeen = arabic.substr(0, 5), secondSeen = arabic.substr(6);
  std::reverse(firstSeen.begin(), firstSeen.end());
  std::reverse(secondSeen.begin(), secondSeen.end());
  const std::string first = WideToUtf8(firstSeen), second = WideToUtf8(secondSeen);
  const auto right = [&](const std::string& text) {
    const auto it = byText.find(text);
    return it == byText.end() ? -1000.0 : it->second[0].XMax - x0;
  };
  EXPECT_NEAR(right(second), 10 + 12 * 7, 1.5);
  EXPECT_NEAR(right(first), 10 + 12 * 7 + 40 + 12 * 5, 1.5);
}

}  // namespace
}  // namespace folium

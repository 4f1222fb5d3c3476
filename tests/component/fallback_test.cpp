// Characters the chosen font lacks: drawn from an installed face that has them,
// or as the font's missing-glyph box with a warning. Judged by poppler
// (pdftotext, pdffonts) and qpdf.

#include <folium/component/folium.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/platform/font.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

struct TScript {
  const char* Name;
  std::u16string Text;
  // The face that shows every character Arial lacks; empty when Arial shows
  // them all, or when no face can (Shown false: the box and a warning).
  const char* Face;
  bool Shown = true;
};

const std::vector<TScript>& Scripts() {
  static const std::vector<TScript> scripts = {
      {"Latin with diacritics", u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00C7a Gr\u00F6\u00DFe", ""},
      {"Greek", u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03A9\u03A3\u0394", ""},
      {"Cyrillic", u"\u0421\u044A\u0435\u0448\u044C \u0435\u0449\u0451", ""},
      {"Vietnamese", u"Ti\u1EBFng Vi\u1EC7t \u1EDF \u1EEF \u1EAB \u1EB7 \u1EF1", ""},
      {"Chinese", u"\u4E2D\u6587\u5B57\u7B26\u6D4B\u8BD5", "WenQuanYiMicroHei"},
      {"Japanese", u"\u3072\u3089\u304C\u306A\u30AB\u30BF\u30AB\u30CA\u65E5\u672C\u8A9E", "WenQuanYiMicroHei"},
      {"Korean", u"\uD55C\uAD6D\uC5B4", "WenQuanYiMicroHei"},
      {"Arabic", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", "DejaVuSans"},
      {"Hebrew", u"\u05E2\u05D1\u05E8\u05D9\u05EA", ""},
      {"Emoji with outlines", u"\U0001F600\U0001F60D", "DejaVuSans"},
      // Noto Color Emoji has the rocket, as bitmaps only: no face to draw it with.
      {"Emoji in colour bitmaps only", u"\U0001F680", "", false},
      {"CJK Extension B", u"\U00020000", "", false},
  };
  return scripts;
}

// The characters of a UTF-16 text, surrogate pairs joined.
std::vector<char32_t> Characters(std::u16string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

std::string Utf8(char32_t c) {
  std::u16string s;
  if (c > 0xFFFF)
    s = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
  else
    s = {static_cast<char16_t>(c)};
  return WideToUtf8(s);
}

class FallbackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseTestFontsWithFallbackFaces(); }
};

TEST_F(FallbackTest, EachScriptFallsBackToAFaceThatShowsIt) {
  TFontManager fm(FontRegistry());
  fm.Reset();
  for (const TScript& script : Scripts()) {
    for (const bool bold : {false, true}) {
      TLogicalFont& arial = fm.SelectFont("Arial", bold, false);
      fm.StringWidthW(script.Text);
      for (const char32_t c : Characters(script.Text)) {
        const TLogicalFont* fallback = fm.FallbackFont(arial, static_cast<int32_t>(c));
        const bool own = arial.UsedChars.IndexOfIndex(static_cast<int32_t>(c)) >= 0;
        if (!*script.Face) {
          // Arial's own glyph, or (not shown) its box.
          EXPECT_EQ(fallback, nullptr) << script.Name << " U+" << std::hex << static_cast<int>(c);
          EXPECT_TRUE(own || c == u' ') << script.Name;
          continue;
        }
        if (own) continue;  // spaces and punctuation of Arial's own
        ASSERT_NE(fallback, nullptr) << script.Name << " U+" << std::hex << static_cast<int>(c);
        // Bold where the fallback family has a bold face (DejaVu Sans Bold), else
        // the regular face (WenQuanYi Micro Hei has no bold), imitated.
        const std::string face = fallback->PhysFont->UniqueName;
        EXPECT_TRUE(face == script.Face || face == std::string(script.Face) + "Bold") << face;
        EXPECT_EQ(fallback->Style & 1, bold ? 1 : 0) << script.Name;
        EXPECT_GT(fallback->UsedChars.Get(static_cast<int32_t>(c)), 0) << script.Name;
      }
    }
  }
  std::vector<std::string> warnings;
  for (const TScript& script : Scripts())
    if (!script.Shown)
      for (const char32_t c : Characters(script.Text))
        warnings.push_back("No installed font can show U+" + [&] {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
          return std::string(buf);
        }());
  EXPECT_EQ(fm.Warnings(), warnings);
}

TEST_F(FallbackTest, EveryScriptSetInArialComesBackFromThePdf) {
  for (const bool embedded : {true, false}) {
    SCOPED_TRACE(embedded ? "embedded" : "referenced");
    TFolium pdf;
    pdf.SetPdfOptions(test::Reproducible());
    pdf.SetEmbeddedFonts(embedded);
    TFont arial;
    arial.SetName(u"Arial");
    arial.SetSize(12);
    TRenderCell* section = pdf.GetDocument().GetSection(0);
    for (const TScript& script : Scripts())
      section->AddParagraph()->AddText(AnsiToWide(script.Name) + u": " + script.Text + u" end", arial);
    const std::string path = test::ScratchFile(embedded ? "scripts-embedded.pdf" : "scripts-referenced.pdf");
    pdf.SetFileName(Utf8ToWide(path));
    pdf.GenerateToFile();
    test::ExpectQpdfCheck(path);

    // Every character comes back, the ones no face shows too (the text map
    // names them); right-to-left letters in whatever order poppler puts them.
    const std::string text = test::Run({"pdftotext", path, "-"}).Output;
    for (const TScript& script : Scripts()) {
      const bool rightToLeft = script.Text[0] >= 0x0590 && script.Text[0] < 0x0700;
      if (!rightToLeft) {
        EXPECT_NE(text.find(std::string(script.Name) + ": " + WideToUtf8(script.Text) + " end"), std::string::npos)
            << script.Name << "\n"
            << text;
      }
      for (const char32_t c : Characters(script.Text))
        EXPECT_NE(text.find(Utf8(c)), std::string::npos) << script.Name << " U+" << std::hex << static_cast<int>(c);
    }

    // The fallback faces as fonts of their own, embedded as subsets (or
    // referenced), each with its text map; never the bitmap-only emoji face.
    // An embedded subset holding glyphs that shaping reached (DejaVu Sans
    // draws the Arabic, joined) is a symbolic font without an encoding,
    // which pdffonts lists as WinAnsi.
    const std::string fonts = test::Run({"pdffonts", path}).Output;
    const std::string form = embedded ? "AAAAAA\\+%s +TrueType +%s +yes yes yes" : "\n%s +TrueType +%s +no +no +yes";
    for (const char* face : {"LiberationSans", "WenQuanYiMicroHei", "DejaVuSans"}) {
      const char* encoding = embedded && std::string_view(face) == "DejaVuSans" ? "WinAnsi" : "Custom";
      char pattern[128];
      std::snprintf(pattern, sizeof pattern, form.c_str(), face, encoding);
      EXPECT_TRUE(std::regex_search(fonts, std::regex(pattern))) << face << "\n" << fonts;
    }
    EXPECT_EQ(fonts.find("Emoji"), std::string::npos) << fonts;
    EXPECT_EQ(pdf.GetWarnings(),
              (std::vector<std::string>{"No installed font can show U+1F680", "No installed font can show U+20000"}));
  }
}

}  // namespace
}  // namespace folium

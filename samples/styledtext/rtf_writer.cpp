// The RTF writer: a font and a colour table of what the runs use, then one
// \pard paragraph after another with every run in a group of its own, so that
// each run carries its whole format.

#include <algorithm>
#include <string>
#include <vector>

#include <folium/core/codepage.h>

#include "rtf.h"

namespace styledtext {

namespace {

struct TFontKey {
  std::u16string Family;
  uint8_t Charset;
  folium::TFontPitch Pitch;
  friend bool operator==(const TFontKey&, const TFontKey&) = default;
};

// Text as RTF: printable ASCII as itself, other characters (control
// characters too) as \uN with the code page 1252 byte (or "?") as the
// fallback for readers without Unicode; in a font name ";" as well.
void AppendText(std::string& out, std::u16string_view text, bool fontName = false) {
  for (const char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t' && !fontName) {
      out += "\\tab ";
    } else if (c == kLineBreak && !fontName) {
      out += "\\line ";
    } else if (c >= 0x20 && c < 0x80 && !(c == u';' && fontName)) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(c > 0x7FFF ? static_cast<int>(c) - 65536 : static_cast<int>(c));
      const std::string ansi = folium::WideToAnsi(std::u16string(1, c));
      const auto byte = static_cast<unsigned char>(ansi.empty() ? '?' : ansi[0]);
      // The fallback as a hex byte: some readers take a literal "?" and the
      // character after it for the fallback.
      static const char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

}  // namespace

std::string WriteRtf(const TStyledDocument& document) {
  std::vector<TFontKey> fonts;
  std::vector<int32_t> colors;
  for (const TParagraph& p : document.Paragraphs)
    for (const TRun& r : p.Runs) {
      const TFontKey key{r.Format.Family, r.Format.Charset, r.Format.Pitch};
      if (std::find(fonts.begin(), fonts.end(), key) == fonts.end()) fonts.push_back(key);
      if (r.Format.Color != 0 && std::find(colors.begin(), colors.end(), r.Format.Color) == colors.end())
        colors.push_back(r.Format.Color);
    }
  if (fonts.empty()) fonts.push_back({TCharFormat{}.Family, 0, folium::TFontPitch::fpDefault});

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(fonts[i].Charset);
    if (fonts[i].Pitch != folium::TFontPitch::fpDefault)
      out += "\\fprq" + std::string(fonts[i].Pitch == folium::TFontPitch::fpFixed ? "1" : "2");
    out += ' ';
    AppendText(out, fonts[i].Family, true);
    out += ";}";
  }
  out += "}\n{\\colortbl;";
  for (const int32_t c : colors)
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string((c >> 16) & 0xFF) + ";";
  out += "}\n";

  for (size_t i = 0; i < document.Paragraphs.size(); ++i) {
    const TParagraph& p = document.Paragraphs[i];
    const TParaFormat& f = p.Format;
    static const char* const kAlign[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    out += "\\pard";
    out += kAlign[static_cast<int>(f.Alignment) & 3];
    out += "\\fi" + std::to_string(f.FirstIndent) + "\\li" + std::to_string(f.LeftIndent) + "\\ri" +
           std::to_string(f.RightIndent);
    out += ' ';
    if (f.Bullet) out += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'95}}";
    for (const TRun& r : p.Runs) {
      const TCharFormat& c = r.Format;
      const TFontKey key{c.Family, c.Charset, c.Pitch};
      out += "{\\f" + std::to_string(std::find(fonts.begin(), fonts.end(), key) - fonts.begin());
      out += "\\fs" + std::to_string(c.HalfPoints);
      const auto color = std::find(colors.begin(), colors.end(), c.Color);
      out += "\\cf" + std::to_string(color == colors.end() ? 0 : color - colors.begin() + 1);
      if (c.Style.Contains(folium::TFontStyle::fsBold)) out += "\\b";
      if (c.Style.Contains(folium::TFontStyle::fsItalic)) out += "\\i";
      if (c.Style.Contains(folium::TFontStyle::fsUnderline)) out += "\\ul";
      if (c.Style.Contains(folium::TFontStyle::fsStrikeOut)) out += "\\strike";
      out += ' ';
      AppendText(out, r.Text);
      out += "}";
    }
    // Every paragraph ends in a mark: readers take a paragraph's properties
    // from the mark, and a final mark opens no paragraph of its own.
    out += "\\par\n";
  }
  out += "}\n";
  return out;
}

}  // namespace styledtext

// Text reaches the pages in two phases of Generate: the fonts used become PDF
// font objects (embedded TrueType subsets, referenced TrueType fonts, or Type3
// fonts traced from a raster face), then every page stream is rebuilt with its
// recorded words inserted as text blocks at the positions where they were added,
// so text paints in the same order as the graphics around it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/core/hash.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/color.h>
#include <folium/platform/font.h>

#include "core/number_text.h"

namespace folium {
namespace {

std::string Hex2(int32_t v) { return IntToAnsiHex(v, 2); }

// A character as the UTF-16 code units a text map names it by, in hexadecimal:
// at least four digits, a surrogate pair for a supplementary-plane character.
std::string Utf16Hex(int32_t ch) {
  if (ch <= 0xFFFF) return IntToAnsiHex(ch, 4);
  const int32_t v = ch - 0x10000;
  return IntToAnsiHex(0xD800 + (v >> 10), 4) + IntToAnsiHex(0xDC00 + (v & 0x3FF), 4);
}

// The space and control characters a face lacks were measured as its substitute
// and are written as the space (or as code 0 when that is missing too).
bool KeepsSubstitute(int32_t ch) noexcept { return ch <= 0x20 || (ch >= 0x7F && ch < 0xA0); }

// A glyph's ink as rectangles in glyph space (1000 units per em, y upwards):
// runs of ink pixels in a row, rows with the same runs merged into one band.
// The rectangles do not overlap and their union is the ink.
std::string TraceGlyph(const TMonoBitmap& glyph, int32_t m, int32_t columns) {
  struct TRun {
    int32_t left, right;  // glyph space x, right exclusive
    bool operator==(const TRun&) const = default;
  };
  std::string out;
  std::vector<TRun> band;
  int32_t bandTop = 0;
  int32_t bandBottom = 0;
  auto flush = [&] {
    for (const TRun& r : band)
      out += FormatPdf(" %d %d %d %d re", {r.left, 1000 - bandBottom, r.right - r.left, bandBottom - bandTop});
    band.clear();
  };
  for (int32_t row = 0; row < m; ++row) {
    std::vector<TRun> runs;
    for (int32_t col = 0; col < columns; ++col) {
      if (!glyph.Ink(col, row)) continue;
      const int32_t left = col * 1000 / m;
      const int32_t right = (col + 1) * 1000 / m;
      if (!runs.empty() && runs.back().right == left)
        runs.back().right = right;
      else
        runs.push_back({left, right});
    }
    const int32_t top = row * 1000 / m;
    const int32_t bottom = (row + 1) * 1000 / m;
    if (!band.empty() && runs == band && bandBottom == top) {
      bandBottom = bottom;
      continue;
    }
    flush();
    band = std::move(runs);
    bandTop = top;
    bandBottom = bottom;
  }
  flush();
  return out;
}

// Whether two names are equal, compared as bytes: the compare of UTF-16
// strings goes unit by unit, and every word drawn asks it.
bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

}  // namespace

void TPdfContext::SetFont(const TFont& Font) {
  const uint8_t style = Font.GetStyle().Bits();
  const TTextFontKey* last = FLastTextFontKey;
  const int32_t em = Font.GetEmHundredths();
  if (last == nullptr || std::get<1>(*last) != Font.GetHeight() || std::get<2>(*last) != style ||
      std::get<3>(*last) != em || !SameName(std::get<0>(*last), Font.GetName())) {
    auto it = FTextFonts.find(TTextFontKey(Font.GetName(), Font.GetHeight(), style, em));
    if (it == FTextFonts.end()) {
      const TFontStyles styles = Font.GetStyle();
      TTextFont text;
      text.Logical = &FFonts->SelectFont(WideToAnsi(Font.GetName()), styles.Contains(TFontStyle::fsBold),
                                               styles.Contains(TFontStyle::fsItalic));
      const TTextMetric tm = GetTextMetrics(Font);
      text.EmHeight = tm.Height - tm.InternalLeading;
      text.Size = TextSize(Font, tm);
      // A font given by its character height keeps its external leading above the text.
      text.BaseLine = tm.Ascent - (Font.GetHeight() < 0 ? tm.ExternalLeading : 0);
      it = FTextFonts.emplace(TTextFontKey(Font.GetName(), Font.GetHeight(), style, em), text).first;
    }
    FLastTextFontKey = &it->first;
    FLastTextFont = &it->second;
  }
  FFonts->SetCurrentFont(FLastTextFont->Logical);
  FFonts->SetFeatures(Font.GetFeatures());
  FCurTextColor = Font.GetColor();
  FCurFontHeight = FLastTextFont->EmHeight;
  FCurFontSize = FLastTextFont->Size;
  FCurFontBaseLine = FLastTextFont->BaseLine;
  FCurCharSpacing = Font.GetLetterSpacing();
}

int32_t TPdfContext::StringWidth(std::u16string_view str) {
  return static_cast<int32_t>(int64_t{FFonts->StringWidthW(str)} * FCurFontSize / 100000);
}

void TPdfContext::WriteFontResources(TPdfDictionary* resources, bool embedded) {
  TFontManager& fonts = *FFonts;
  const int32_t numFonts = embedded ? fonts.PrepareForEmbedding() : fonts.PrepareForNative();
  TPdfDictionary* fontRes = NewDictionary();
  std::vector<std::string> post;
  THashInt widths;
  std::string fontName;
  std::string fontBody;
  for (int32_t i = 0; i < numFonts; ++i) {
    TLogicalFont& log = *fonts.PreparedFont(i);
    post.clear();
    widths.Clear();
    fonts.GetSubset(log, fontName, fontBody, post, widths);
    const int32_t n = log.SubsetCount;
    // The subset's characters by code; codes from the first to the last used
    // one, any gap between them with width 0.
    std::array<int32_t, 256> byCode;
    byCode.fill(-1);
    int32_t firstCode = 255, lastCode = 1;
    for (int32_t r = 0; r < n; ++r) {
      const int32_t code = log.CodeAt(log.SubsetFirst + r).Code;
      byCode[static_cast<size_t>(code)] = r;
      firstCode = std::min(firstCode, code);
      lastCode = std::max(lastCode, code);
    }
    auto charOf = [&](int32_t code) {
      return log.UsedChars.GetIndex(log.SubsetFirst + byCode[static_cast<size_t>(code)]);
    };

    TPdfArray* w = NewArray();
    TPdfArray* differences = NewArray();
    TPdfStream* toUnicode = NewStream();
    toUnicode->Write("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <<\n");
    toUnicode->WriteFmt("/Registry (%s+0) /Ordering (T42UV) /Supplement 0 >> def\n", {log.InternalName});
    toUnicode->WriteFmt("/CMapName /%s+0 def\n", {log.InternalName});
    toUnicode->Write("1 begincodespacerange <00> <FF> endcodespacerange\n");
    std::vector<std::string> ranges;  // one "<code> <code> <unicode>" each
    ranges.reserve(static_cast<size_t>(n));
    for (int32_t code = firstCode; code <= lastCode; ++code) {
      const int32_t r = byCode[static_cast<size_t>(code)];
      w->Add(NewInteger(r < 0 ? 0 : widths.Get(code)));
      if (r < 0) continue;
      if (code == firstCode || byCode[static_cast<size_t>(code) - 1] < 0) differences->Add(NewInteger(code));
      differences->Add(NewName(post.at(static_cast<size_t>(r))));
      const std::string hex = Hex2(code);
      const int32_t ch = charOf(code);
      if (TLogicalFont::IsGlyphKey(ch)) {
        // A glyph reached by shaping stands for its cluster's characters, the
        // further glyphs of a cluster for none.
        const TLogicalFont::TGlyphKey* key = log.GlyphKeyAt(ch);
        if (!key) continue;
        std::string units;
        for (const char16_t unit : key->Text) units += IntToAnsiHex(unit, 4);
        ranges.push_back("<" + hex + "> <" + hex + "> <" + units + ">\n");
        continue;
      }
      ranges.push_back("<" + hex + "> <" + hex + "> <" + Utf16Hex(ch) + ">\n");
    }
    // A CMap section holds at most 100 entries.
    for (size_t first = 0; first < ranges.size(); first += 100) {
      const size_t count = std::min<size_t>(100, ranges.size() - first);
      toUnicode->WriteFmt("%d beginbfrange\n", {static_cast<int32_t>(count)});
      for (size_t k = first; k < first + count; ++k) toUnicode->Write(ranges[k]);
      toUnicode->Write("endbfrange\n");
    }
    toUnicode->Write("endcmap CMapName currentdict /CMap defineresource pop end end\n");

    // A subset holding glyphs that shaping reached finds its glyphs by code
    // (a symbolic font, without an encoding), not by character names.
    bool symbolic = false;
    for (int32_t r = 0; r < n && !symbolic; ++r)
      symbolic = TLogicalFont::IsGlyphKey(log.UsedChars.GetIndex(log.SubsetFirst + r));
    symbolic = symbolic && log.Embedded && !fontBody.empty() && fontBody.rfind("OTTO", 0) != 0;
    TPdfDictionary* desc = NewDictionary({"Type", "FontDescriptor", "FontName", fontName, "Flags", symbolic ? 4 : 32,
                                          "FontBBox", NewArray({0, 0, 0, 0})});
    desc->GetRef();
    if (!fontBody.empty()) {
      TPdfStream* program = NewStream();
      program->Write(fontBody);
      if (fontBody.rfind("OTTO", 0) == 0) {
        // A CFF-flavoured OpenType subset.
        program->Add("Subtype", NewName("OpenType"));
        desc->Add("FontFile3", program);
      } else {
        desc->Add("FontFile2", program);
      }
    }

    TPdfDictionary* font =
        symbolic ? NewDictionary({"Type", "Font", "Subtype", "TrueType", "Name", log.InternalName, "BaseFont", fontName,
                                  "FontDescriptor", desc, "FirstChar", firstCode, "LastChar", lastCode, "ToUnicode",
                                  toUnicode, "Widths", w})
                 : NewDictionary({"Type", "Font", "Subtype", "TrueType", "Name", log.InternalName, "BaseFont",
                                  fontName, "Encoding", NewDictionary({"Type", "Encoding", "Differences", differences}),
                                  "FontDescriptor", desc, "FirstChar", firstCode, "LastChar", lastCode, "ToUnicode",
                                  toUnicode, "Widths", w});
    fontRes->Add(log.InternalName, font);

    if (log.PhysFont->IsRaster()) {
      // A raster face has no outlines to embed: each glyph becomes a Type3
      // procedure that fills the rendered character's ink with rectangles.
      TPdfDictionary* procs = NewDictionary();
      font->Add({"Subtype", "Type3", "CharProcs", procs, "FontMatrix",
                 NewArray({NewReal(0.001), 0, 0, NewReal(0.001), 0, 0}),
                 "FontBBox", NewArray({0, 0, 1000, 1000})});
      TFont canvasFont;
      canvasFont.SetName(AnsiToWide(log.Family));
      canvasFont.SetSize(-72);
      // A cell as tall as the screen's pixels per inch, sampled over 200 columns.
      const int32_t m = canvasFont.GetHeight();
      constexpr int32_t kColumns = 200;
      TFontHandle& face = canvasFont.GetHandle();
      for (int32_t code = firstCode; code <= lastCode; ++code) {
        const int32_t r = byCode[static_cast<size_t>(code)];
        if (r < 0) continue;
        TPdfStream* g = NewStream();
        procs->Add(post.at(static_cast<size_t>(r)), g);
        g->WriteFmt("%d 0 0 0 %d 1000 d1", {widths.Get(code), widths.Get(code)});
        const auto ch = static_cast<char16_t>(charOf(code));
        const TMonoBitmap glyph = face.RenderChar(ch, std::max(4 * m, kColumns), 2 * m);
        g->Write(TraceGlyph(glyph, m, kColumns));
        g->Write(" f");
      }
    }
  }
  if (numFonts > 0) resources->Add("Font", fontRes);
}

namespace {

// Writes the text blocks of one page. Inside a block the runs of a line that
// share font, size and colour go into one string or TJ array, so every run
// starts where the layout put it (within half a hundredth of a point). Where
// code 32 of the subset is the space, the gaps between words are spaces in
// the string, the line's extra spacing given once by Tw (the whole line
// perhaps moved by up to that tolerance with one opening displacement, so
// that more words fit), and a displacement in thousandths of the size follows
// a space only where the word would land too far from its place; otherwise
// every gap is a displacement. A new font,
// size or colour switches between the arrays without moving the pen, and a
// new baseline moves the line origin.
class TTextWriter {
 public:
  TTextWriter(std::string& out, TPdfPage& page) : FOut(out), FPage(page) {}

  // " q BT": the text state and the colour are written afresh in every block
  // (Q restores the word spacing of before, 0).
  void OpenBlock() {
    FOut += " q BT";
    FMatrix = false;
    FPenValid = false;
    FFontIdx = FFontSubIdx = FFontSize = 0;
    FPoints = 0;
    FWordSpacing = 0;
    FCharSpacing = 0;
    FPage.SetCurFillColor(-1);
  }

  void CloseBlock() {
    CloseArray();
    FOut += " ET Q";
  }

  // A marked-content operator between runs (the runs before it written).
  // After one that opens a span, the gap before the span's first run is a
  // displacement, not a space inside the span.
  void Mark(std::string_view op, bool opens) {
    CloseArray();
    FOut += op;
    FNoLeadingSpace = opens;
  }

  // One run of codes of one subset, whose first character's box starts at x
  // (hundredths of a point) on baseline y (hundredths, negated), advancing by
  // width thousandths of an em at size hundredths of a point. A run that
  // continues its word starts where the run before it ended; one inside a
  // word that starts elsewhere (after a kerning pair or a mark) is moved
  // there, never by a space. spaceWidth is the width of the subset's space,
  // code 32, in thousandths of an em; negative when code 32 is not the space.
  // The run's glyphs are set charSpacing hundredths of a point apart besides
  // (Tc), glyphs of them.
  void Run(std::string_view codes, double x, double y, const TLogicalFont& F, int32_t s, int32_t size,
           int32_t color, int64_t width, bool continues, bool inWord, bool forceBold, bool forceItalic,
           int32_t spaceWidth, int32_t charSpacing, int32_t glyphs) {
    const bool fontChange = F.InternalIndex != FFontIdx || s != FFontSubIdx || size != FFontSize;
    const int32_t rgb = ColorToRGB(color);
    const bool colorChange = rgb != FPage.GetCurFillColor();
    const bool imitate = forceBold || forceItalic;
    const bool onLine = FPenValid && !imitate && y == FLineY && size > 0;
    const bool spacingChange = charSpacing != FCharSpacing;
    if (!onLine || fontChange || colorChange || spacingChange) CloseArray();
    if (spacingChange) {
      FCharSpacing = charSpacing;
      FOut += ' ';
      AppendShortNumber(FOut, charSpacing / 100.0, 2);
      FOut += " Tc";
    }
    if (fontChange) {
      FFontIdx = F.InternalIndex;
      FFontSubIdx = s;
      FFontSize = size;
      FPoints = size / 100.0;
      FSpaceAdvance = spaceWidth < 0 ? -1.0 : FPoints * spaceWidth / 10.0;
      FOut += "/F";
      AppendInteger(FOut, FFontIdx);
      if (s > 0) {
        FOut += '-';
        AppendInteger(FOut, s + 1);
      }
      FOut += ' ';
      if (size % 100 == 0)
        AppendInteger(FOut, size / 100);
      else
        AppendShortNumber(FOut, FPoints, 2);
      FOut += " Tf";
    }
    if (colorChange) {
      FPage.SetCurFillColor(rgb);
      TPdfPage::AppendColor(FOut, rgb, "rg");
    }
    if (!onLine && !forceItalic && (!FMatrix || x != FLineX || y != FLineY))
      MoveTo(x, y);  // a slanted run sets its own matrix
    if (imitate) {
      Imitate(codes, x, y, forceBold, forceItalic);
      return;
    }
    if (FPieces.empty()) FArrayPen = FPenX;
    FCodes.append(codes);
    FHasCode32 = FHasCode32 || codes.find(' ') != std::string_view::npos;
    FPieces.push_back({FCodes.size(), x,
                       FPoints * static_cast<double>(width) / 10.0 +
                           static_cast<double>(charSpacing) * glyphs,
                       onLine && !continues, inWord});
    FPenValid = true;
  }

 private:
  // A run collected for the current array: its codes end at End in FCodes;
  // Gap when it starts at X after a gap rather than where the run before it
  // ended (InWord: inside its word, so never after a space). Width in
  // hundredths of a point.
  struct TPiece {
    size_t End;
    double X;
    double Width;
    bool Gap;
    bool InWord;
  };

  // The elements of an array as they are written to Text, or only counted
  // when Text is null.
  struct TArray {
    std::string* Text = nullptr;
    size_t Bytes = 0;  // of the displacements and the strings' parentheses
    int32_t Strings = 0;
    bool Numbers = false;
    bool Spaced = false;  // a space stands for a gap
    bool Open = false;    // inside a string
  };

  // How far a run may land from its place, hundredths of a point.
  static constexpr double kTolerance = 0.5;

  // The line origin to (x, y): the first time in a block with the text
  // matrix (upright glyphs on the flipped page), then relative to the last origin.
  void MoveTo(double x, double y) {
    if (FMatrix) {
      FOut += ' ';
      AppendShortNumber(FOut, (x - FLineX) / 100.0, 2);
      FOut += ' ';
      AppendShortNumber(FOut, (y - FLineY) / 100.0, 2);
      FOut += " Td";
    } else {
      WriteMatrix("1 0 0 -1 ", x, y);
    }
    FMatrix = true;
    FLineX = FPenX = x;
    FLineY = y;
  }

  void WriteMatrix(std::string_view head, double x, double y) {
    FOut += ' ';
    FOut += head;
    AppendShortNumber(FOut, x / 100.0, 2);
    FOut += ' ';
    AppendShortNumber(FOut, -y / 100.0, 2);
    FOut += " Tm";
  }

  // The pen moved by gap hundredths of a point inside the array, rounded so
  // that the run lands within 0.005 point of its place; the rounding is not
  // carried on, as the pen follows what was written.
  void Displace(TArray& array, double& pen, double gap) {
    const int decimals = DisplaceDecimals();
    const double scale = decimals == 0 ? 1.0 : decimals == 1 ? 10.0 : 100.0;
    const double k = std::round(-gap * 10.0 / FPoints * scale) / scale;
    if (k == 0) return;
    Number(array, k, decimals);
    pen -= k * FPoints / 10.0;
  }

  static void Number(TArray& array, double k, int decimals) {
    if (array.Open) {
      array.Open = false;
      ++array.Bytes;
      if (array.Text) *array.Text += ')';
    }
    array.Numbers = true;
    if (!array.Text) {
      // Counted: sign, whole digits, and the point with the decimals when it has any.
      const double m = std::abs(k);
      array.Bytes += (k < 0 ? 1 : 0) + (m < 10 ? 1 : m < 100 ? 2 : m < 1000 ? 3 : 4) +
                     (m != std::floor(m) ? static_cast<size_t>(decimals) + 1 : 0);
      return;
    }
    const size_t before = array.Text->size();
    AppendShortNumber(*array.Text, k, decimals);
    array.Bytes += array.Text->size() - before;
  }

  // Codes into the open string, or a new one.
  static void Codes(TArray& array, std::string_view codes) {
    if (!array.Open) {
      array.Open = true;
      array.Bytes += 2;
      ++array.Strings;
      if (array.Text) *array.Text += '(';
    }
    if (array.Text) AppendEscaped(*array.Text, codes);
  }

  // The codes as a literal string's bytes. The codes a string escapes come
  // last in a subset, so most strings have none: they are copied in
  // stretches between them.
  static void AppendEscaped(std::string& text, std::string_view codes) {
    static constexpr std::array<bool, 256> kEscaped = [] {
      std::array<bool, 256> e{};
      e['('] = e[')'] = e['\\'] = e['\r'] = true;
      return e;
    }();
    size_t from = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
      const char c = codes[i];
      if (!kEscaped[static_cast<unsigned char>(c)]) continue;
      text.append(codes.data() + from, i - from);
      text += '\\';
      text += c == '\r' ? 'r' : c;
      from = i + 1;
    }
    text.append(codes.data() + from, codes.size() - from);
  }

  static void Close(TArray& array) {
    if (!array.Open) return;
    array.Open = false;
    if (array.Text) *array.Text += ')';
  }

  // How a line's gaps are written: the word spacing (hundredths of a point)
  // and the displacement that opens the array (thousandths of the size, 0:
  // none), which moves the whole line by up to the tolerance so that more
  // of its words land in place.
  struct TSpacing {
    double WordSpacing = 0;
    double Start = 0;
  };

  // The decimals of a displacement at the current size.
  int DisplaceDecimals() const noexcept { return FPoints <= 10 ? 0 : FPoints <= 100 ? 1 : 2; }

  // The collected runs as the elements of one array, their gaps written as
  // spaces with spacing when spaces is set; pen ends where the last run ends.
  void Encode(TArray& array, double& pen, bool spaces, TSpacing spacing) {
    pen = FArrayPen;
    if (spacing.Start != 0) {
      Number(array, spacing.Start, DisplaceDecimals() + 1);
      pen -= spacing.Start * FPoints / 10.0;
    }
    size_t begin = 0;
    for (const TPiece& p : FPieces) {
      if (p.Gap && (!spaces || (FNoLeadingSpace && begin == 0))) {
        Displace(array, pen, p.X - pen);
      } else if (p.Gap) {
        const double withSpace = pen + FSpaceAdvance + spacing.WordSpacing;
        if (!p.InWord && std::abs(p.X - withSpace) < std::abs(p.X - pen)) {
          Codes(array, " ");
          pen = withSpace;
          array.Spaced = true;
        }
        if (std::abs(p.X - pen) > kTolerance) Displace(array, pen, p.X - pen);
      }
      Codes(array, std::string_view(FCodes).substr(begin, p.End - begin));
      begin = p.End;
      pen += p.Width;
    }
    Close(array);
  }

  // The range of word spacings that puts the runs in place without
  // displacements when the line starts offset hundredths of a point from
  // the pen, as far as it goes: false when a gap had to be left out.
  bool SpacingRange(double offset, double& lo, double& hi) const {
    lo = -1e300;
    hi = 1e300;
    double chainPen = FArrayPen + offset, widths = 0, nominal = FArrayPen;
    int32_t spaces = 0;
    for (const TPiece& p : FPieces) {
      if (p.Gap) {
        if (!p.InWord && p.X - nominal >= FSpaceAdvance / 2) {
          ++spaces;
          const double need = p.X - chainPen - widths - spaces * FSpaceAdvance;
          const double newLo = std::max(lo, (need - kTolerance + 1e-9) / spaces);
          const double newHi = std::min(hi, (need + kTolerance - 1e-9) / spaces);
          if (newLo > newHi) return false;
          lo = newLo;
          hi = newHi;
        } else {
          // No space here: a displacement puts the run in place.
          chainPen = p.X;
          widths = 0;
          spaces = 0;
        }
      }
      widths += p.Width;
      nominal = p.X + p.Width;
    }
    return true;
  }

  // The number with fewest decimals (in points) from lo to hi (hundredths).
  static double Simplest(double lo, double hi) {
    if (lo <= 0 && 0 <= hi) return 0;
    for (double scale = 1; scale <= 1e5; scale *= 10) {
      const double v = std::ceil(lo / 100.0 * scale) / scale * 100.0;
      if (v <= hi) return v;
    }
    return std::round((lo + hi) / 2 * 1000.0) / 1000.0;
  }

  // Spacings worth trying for the collected runs: the word spacing in force;
  // the simplest that puts all the words (or those of the longest possible
  // start of the line) in place, with the line as it is or moved by up to
  // the tolerance either way; and the median extra of the gaps.
  void SpacingCandidates(std::vector<TSpacing>& out) const {
    // A spacing that puts every word in place ends the list: only the one in
    // force, which costs no Tw, can still do better.
    out.clear();
    out.push_back({FWordSpacing, 0});
    double lo = 0, hi = 0;
    const bool all = SpacingRange(0, lo, hi);
    if (all && lo <= FWordSpacing && FWordSpacing <= hi) return;
    out.push_back({Simplest(lo, hi), 0});
    if (all) return;
    if (!FPieces.front().Gap && FArrayPen == FPieces.front().X) {
      // The largest opening displacement within the tolerance, written with
      // one more decimal than the others.
      const double scale = std::pow(10.0, DisplaceDecimals() + 1);
      const double start = std::trunc(kTolerance * 10.0 / FPoints * scale) / scale;
      for (const double k : {start, -start}) {
        if (k == 0) break;
        const bool placed = SpacingRange(-k * FPoints / 10.0, lo, hi);
        out.push_back({Simplest(lo, hi), k});
        if (placed) return;
      }
    }
    std::vector<double>& extras = FExtras;
    extras.clear();
    double nominal = FArrayPen;
    for (const TPiece& p : FPieces) {
      if (p.Gap && !p.InWord && p.X - nominal >= FSpaceAdvance / 2) extras.push_back(p.X - nominal - FSpaceAdvance);
      nominal = p.X + p.Width;
    }
    if (extras.empty()) return;
    std::nth_element(extras.begin(), extras.begin() + static_cast<std::ptrdiff_t>(extras.size() / 2), extras.end());
    out.push_back({std::round(extras[extras.size() / 2] * 10.0) / 10.0, 0});
  }

  void CloseArray() {
    if (FPieces.empty()) return;
    // With letter spacing every gap is a displacement.
    const bool spaces = FSpaceAdvance >= 0 && !FHasCode32 && FPieces.size() > 1 && FCharSpacing == 0;
    TSpacing spacing;
    if (spaces) {
      // The cheapest of the candidates, the word spacing included when it changes.
      SpacingCandidates(FCandidates);
      spacing = FCandidates.front();
      size_t best = std::string::npos;
      for (const TSpacing& candidate : FCandidates) {
        if (FCandidates.size() == 1) break;
        TArray trial;
        double pen = 0;
        Encode(trial, pen, true, candidate);
        const bool alone = trial.Strings == 1 && !trial.Numbers;  // shown with Tj
        const size_t bytes = trial.Bytes + (alone ? 0 : 2) +
                             (trial.Spaced && candidate.WordSpacing != FWordSpacing ? 10 : 0);
        if (bytes < best) {
          best = bytes;
          spacing = candidate;
        }
        if (alone && candidate.WordSpacing == FWordSpacing) break;  // nothing does better
      }
    }
    TArray array;
    FArray.clear();
    array.Text = &FArray;
    Encode(array, FPenX, spaces, spacing);
    // Word spacing applies to every code 32, whatever character it draws.
    if (array.Spaced ? spacing.WordSpacing != FWordSpacing : FHasCode32 && FWordSpacing != 0)
      SetWordSpacing(array.Spaced ? spacing.WordSpacing : 0);
    if (array.Strings == 1 && !array.Numbers) {
      FOut += FArray;
      FOut += "Tj";
    } else {
      FOut += '[';
      FOut += FArray;
      FOut += "]TJ";
    }
    FPieces.clear();
    FCodes.clear();
    FHasCode32 = false;
    FNoLeadingSpace = false;
  }

  void SetWordSpacing(double wordSpacing) {
    FWordSpacing = wordSpacing;
    FOut += ' ';
    AppendShortNumber(FOut, wordSpacing / 100.0, 5);
    FOut += " Tw";
  }

  // A style the face lacks: bold shown four times, offset by a hundredth of
  // the size; italic in a slanted matrix. Ends upright at the run's start.
  void Imitate(std::string_view codes, double x, double y, bool forceBold, bool forceItalic) {
    if (forceItalic) WriteMatrix("1 0 0.2 -1 ", x, y);
    if (FWordSpacing != 0 && codes.find(' ') != std::string_view::npos) SetWordSpacing(0);
    std::string shown;
    TArray array;
    array.Text = &shown;
    Codes(array, codes);
    Close(array);
    shown += "Tj";
    const double delta = FPoints / 100.0;
    for (int j = 1; j <= 4; ++j) {
      FOut += shown;
      if (!forceBold) break;
      if (j == 4) break;
      FOut += ' ';
      AppendShortNumber(FOut, j == 3 ? -delta : j == 2 ? 0 : delta, 3);
      FOut += ' ';
      AppendShortNumber(FOut, j == 2 ? delta : 0, 3);
      FOut += " Td";
    }
    WriteMatrix("1 0 0 -1 ", x, y);
    FLineX = FPenX = x;
    FLineY = y;
    FPenValid = false;
  }

  std::string& FOut;
  TPdfPage& FPage;
  bool FMatrix = false;     // a text matrix was written in this block
  double FLineX = 0;        // origin of the current text line
  double FLineY = 0;
  double FPenX = 0;         // where the next glyph goes on that line, once the array is written
  bool FPenValid = false;
  int32_t FFontIdx = 0;
  int32_t FFontSubIdx = 0;
  int32_t FFontSize = 0;  // hundredths of a point
  double FPoints = 0;      // the same in points
  double FSpaceAdvance = -1;  // the space of the current subset in hundredths of a point; -1: none
  double FWordSpacing = 0;    // Tw in force, hundredths of a point
  int32_t FCharSpacing = 0;   // Tc in force, hundredths of a point
  // The current array's runs.
  double FArrayPen = 0;     // where the pen was when it began
  std::string FCodes;
  std::vector<TPiece> FPieces;
  bool FHasCode32 = false;  // some run draws code 32 itself
  bool FNoLeadingSpace = false;  // the array opens a span: its first gap is no space
  // Scratch space kept between lines.
  std::string FArray;
  std::vector<TSpacing> FCandidates;
  mutable std::vector<double> FExtras;
};

}  // namespace

void TPdfContext::MergeText(bool embedded, std::span<TPdfPage* const> pages) {
  TFontManager& fonts = *FFonts;
  FCurTextColor = 0;
  std::string codes;
  std::vector<TFontManager::TPlacedGlyph> placed;
  // The font a character is written with (the word's own, or for a character
  // the word's font lacks, the fallback font that showed it), the font it was
  // measured in (whose style decides any imitated bold or italic), its
  // position among the written font's used characters (-1: nothing to draw),
  // the subset and code that position is written as, and its width.
  struct TCharCode {
    int32_t Position = -2;  // -2: not looked up yet
    int32_t Width = 0;
    TLogicalFont::TCode Code;
    TLogicalFont* Written = nullptr;
    const TLogicalFont* Measured = nullptr;
  };
  auto written = [embedded](TLogicalFont* f) { return embedded || f->PhysFont->IsRaster() ? f->OrigFont : f; };
  auto lookUp = [&](TLogicalFont* wordFont, int32_t ch) {
    TCharCode code;
    code.Written = written(wordFont);
    code.Measured = wordFont;
    if (TLogicalFont* fallback = fonts.FallbackFont(*wordFont, ch)) {
      code.Written = written(fallback);
      code.Measured = fallback;
    }
    code.Position = code.Written->UsedChars.IndexOfIndex(ch);
    if (code.Position < 0) {
      // An invisible format character no face has: nothing to draw.
      if (!KeepsSubstitute(ch)) {
        code.Position = -1;
        return code;
      }
      // Measured in a face that lacks it, the character was recorded as the space.
      ch = 32;
      code.Position = code.Written->UsedChars.IndexOfIndex(32);
    }
    code.Width = code.Written->UsedChars.Get(ch);
    code.Code = code.Written->CodeAt(code.Position);
    return code;
  };
  // Characters below 256 are looked up once per font rather than for every character.
  std::unordered_map<const TLogicalFont*, std::array<TCharCode, 256>> latin;
  const TLogicalFont* latinFont = nullptr;
  std::array<TCharCode, 256>* latinCodes = nullptr;
  // The width of the space of the last run's subset, -1 when code 32 is not the space.
  const TLogicalFont* spaceFont = nullptr;
  int32_t spaceSub = -1;
  int32_t spaceWidth = -1;
  for (TPdfPage* page : pages) {
    if (page->GetWords().empty()) continue;
    const std::string saveStream = std::move(page->Data());
    std::string out;
    out.reserve(saveStream.size() + page->GetWords().size() * 12);
    size_t saveStreamPos = 0;
    TTextWriter text(out, *page);

    for (const TPdfWord& W : page->GetWords()) {
      const auto pos = static_cast<size_t>(W.StreamPos);
      if (pos != saveStreamPos) {
        // Graphics came between the previous word and this one: close the
        // text block, copy them, and open a new block.
        if (saveStreamPos != 0) text.CloseBlock();
        out.append(std::string_view(saveStream).substr(saveStreamPos, pos - saveStreamPos));
        saveStreamPos = pos;
        text.OpenBlock();
      }
      const double y = -(static_cast<double>(W.y) + 100.0 * W.FBaseLineShift);

      // The word in runs of one font and subset each; a run starts where the
      // characters before it in the word end.
      int64_t offs1000 = 0;
      int64_t runStart1000 = 0;
      // Glyphs written of the word, and before the run (letter spacing follows each).
      int32_t glyphs = 0;
      int32_t runStartGlyphs = 0;
      int64_t runPen1000 = 0;  // where the run's glyphs end
      int32_t runRise = 0;
      bool runAway = false;  // the run does not start where the glyphs before it end
      int32_t runSub = -1;
      TLogicalFont* runFont = nullptr;
      const TLogicalFont* runMeasured = nullptr;
      codes.clear();
      auto flushRun = [&] {
        if (codes.empty()) return;
        const bool imitate = embedded || runFont->PhysFont->IsRaster();
        const bool forceItalic =
            imitate && (runMeasured->Style & 2) != 0 && (runMeasured->PhysFont->Style & 2) == 0;
        const bool forceBold = imitate && (runMeasured->Style & 1) != 0 && (runMeasured->PhysFont->Style & 1) == 0;
        const double x = W.x + static_cast<double>(W.Size * runStart1000 / 1000) +
                         static_cast<double>(W.CharSpacing) * runStartGlyphs;
        if (runFont != spaceFont || runSub != spaceSub) {
          spaceFont = runFont;
          spaceSub = runSub;
          spaceWidth = runFont->SpaceIsCode32(runSub) ? runFont->UsedChars.Get(32) : -1;
        }
        text.Run(codes, x, y + static_cast<double>(int64_t{W.Size} * runRise) / 1000.0, *runFont, runSub, W.Size,
                 W.Color, runPen1000 - runStart1000, runStart1000 > 0 && !runAway, runStart1000 > 0 && runAway,
                 forceBold, forceItalic, spaceWidth,
                 W.CharSpacing, glyphs - runStartGlyphs);
        codes.clear();
        runRise = 0;
        runAway = false;
      };
      if (W.Font != latinFont) {
        latinFont = W.Font;
        latinCodes = &latin[W.Font];
      }
      const std::u16string_view word = W.FWord;
      if (!W.Shaped || !fonts.PlaceWord(*W.Font, word, W.Features ? *W.Features : std::string_view(), placed)) {
        for (size_t i = 0; i < word.size(); ++i) {
          const char16_t unit = word[i];
          TCharCode code;
          if (unit < 256) {
            code = (*latinCodes)[unit];
            if (code.Position == -2) code = (*latinCodes)[unit] = lookUp(W.Font, unit);
          } else {
            int32_t ch = unit;
            // A surrogate pair is one character.
            if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < word.size() && word[i + 1] >= 0xDC00 &&
                word[i + 1] <= 0xDFFF)
              ch = 0x10000 + ((ch - 0xD800) << 10) + (word[++i] - 0xDC00);
            code = lookUp(W.Font, ch);
          }
          if (code.Position < 0) continue;
          const int32_t s = code.Code.Subset;
          if (s != runSub || code.Written != runFont || code.Measured != runMeasured) {
            flushRun();
            runSub = s;
            runFont = code.Written;
            runMeasured = code.Measured;
            runStart1000 = offs1000;
            runStartGlyphs = glyphs;
          }
          codes += static_cast<char>(code.Code.Code);
          ++glyphs;
          offs1000 += code.Width;
          runPen1000 = offs1000;
        }
        flushRun();
        continue;
      }
      // Shaped: a glyph that does not land where the widths before it put it
      // (kerning, marks) starts a run of its own at its place. A cluster
      // whose glyphs cannot give its text back one by one is marked with its
      // text, which readers take instead of the glyphs' (a span of its own).
      bool spanOpen = false;
      uint32_t spanBegin = 0;
      for (const TFontManager::TPlacedGlyph& glyph : placed) {
        TCharCode code;
        if (glyph.Font == nullptr) {
          code = glyph.Key < 256 ? (*latinCodes)[static_cast<size_t>(glyph.Key)] : lookUp(W.Font, glyph.Key);
          if (code.Position == -2) code = (*latinCodes)[static_cast<size_t>(glyph.Key)] = lookUp(W.Font, glyph.Key);
        } else {
          code.Written = written(glyph.Font);
          code.Measured = glyph.Font;
          code.Position = code.Written->UsedChars.IndexOfIndex(glyph.Key);
          if (code.Position >= 0) {
            code.Width = code.Written->UsedChars.Get(glyph.Key);
            code.Code = code.Written->CodeAt(code.Position);
          }
        }
        if (code.Position < 0) continue;
        if (glyph.Actual != spanOpen || (spanOpen && glyph.ClusterBegin != spanBegin)) {
          flushRun();
          runSub = -1;  // the next glyph starts a run
          if (spanOpen) text.Mark(" EMC", false);
          spanOpen = glyph.Actual;
          if (spanOpen) {
            spanBegin = glyph.ClusterBegin;
            std::string actual = " /Span <</ActualText <FEFF";
            for (const char16_t unit : word.substr(glyph.ClusterBegin, glyph.ClusterEnd - glyph.ClusterBegin))
              actual += IntToAnsiHex(unit, 4);
            actual += ">>> BDC";
            text.Mark(actual, true);
          }
        }
        const int64_t at = offs1000 + glyph.Shift;
        const int32_t s = code.Code.Subset;
        if (s != runSub || code.Written != runFont || code.Measured != runMeasured || at != runPen1000 ||
            glyph.Rise != runRise) {
          // The glyphs before it may end elsewhere (a mark moved back over its base).
          const bool fromPen = at == runPen1000;
          flushRun();
          runSub = s;
          runFont = code.Written;
          runMeasured = code.Measured;
          runStart1000 = at;
          runStartGlyphs = glyphs;
          runPen1000 = at;
          runRise = glyph.Rise;
          runAway = at != offs1000 || glyph.Rise != 0 || glyph.Shift != 0 || !fromPen;
        }
        codes += static_cast<char>(code.Code.Code);
        ++glyphs;
        offs1000 += code.Width;
        runPen1000 += code.Width;
      }
      flushRun();
      if (spanOpen) text.Mark(" EMC", false);
    }
    text.CloseBlock();
    out.append(std::string_view(saveStream).substr(saveStreamPos));
    page->Data() = std::move(out);
    page->ReleaseWords();
  }
}

}  // namespace folium

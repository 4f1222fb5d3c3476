// Text reaches the pages in two phases of Generate: the fonts used become PDF
// font objects (embedded TrueType subsets, referenced TrueType fonts, or Type3
// fonts traced from a raster face), then every page stream is rebuilt with its
// recorded words inserted as text blocks at the positions where they were added,
// so text paints in the same order as the graphics around it.

#include <algorithm>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/core/hash.h>
#include <folium/core/number_text.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/font.h>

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

}  // namespace

void TPdfContext::SetFont(const TFont& Font) {
  const TFontStyles style = Font.GetStyle();
  FontManager().SelectFont(WideToAnsi(Font.GetName()), style.Contains(TFontStyle::fsBold),
                           style.Contains(TFontStyle::fsItalic));
  FCurTextColor = Font.GetColor();
  const auto key = std::make_tuple(Font.GetName(), Font.GetHeight(), style.Bits());
  auto it = FFontMetrics.find(key);
  if (it == FFontMetrics.end()) {
    const TTextMetric tm = GetTextMetrics(Font);
    // A font given by its character height keeps its external leading above the text.
    it = FFontMetrics
             .emplace(key, std::make_pair(tm.Height - tm.InternalLeading,
                                          tm.Ascent - (Font.GetHeight() < 0 ? tm.ExternalLeading : 0)))
             .first;
  }
  FCurFontHeight = it->second.first;
  FCurFontBaseLine = it->second.second;
}

int32_t TPdfContext::StringWidth(std::u16string_view str) {
  return FontManager().StringWidthW(str) * FCurFontHeight / 1000;
}

void TPdfContext::WriteFontResources(TPdfDictionary* resources, bool embedded) {
  TFontManager& fonts = FontManager();
  const int32_t numFonts = embedded ? fonts.PrepareForEmbedding() : fonts.PrepareForNative();
  TPdfDictionary* fontRes = TPdfDictionary::Create();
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

    TPdfArray* w = TPdfArray::Create();
    TPdfArray* differences = TPdfArray::Create({1});
    for (int32_t r = 1; r <= n; ++r) {
      w->Add(TPdfObject::Create(widths.Get(r)));
      differences->Add(TPdfObject::Create(post.at(static_cast<size_t>(r - 1))));
    }

    TPdfStream* toUnicode = TPdfStream::Create();
    toUnicode->Write("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <<\n");
    toUnicode->WriteFmt("/Registry (%s+0) /Ordering (T42UV) /Supplement 0 >> def\n", {log.InternalName});
    toUnicode->WriteFmt("/CMapName /%s+0 def\n", {log.InternalName});
    toUnicode->Write("1 begincodespacerange <00> <FF> endcodespacerange\n");
    toUnicode->WriteFmt("%d beginbfrange\n", {n});
    for (int32_t r = 1; r <= n; ++r) {
      const std::string code = Hex2(r);
      toUnicode->Write("<" + code + "> <" + code + "> <" +
                       Utf16Hex(log.UsedChars.GetIndex(log.SubsetFirst + r - 1)) + ">\n");
    }
    toUnicode->Write("endbfrange\nendcmap CMapName currentdict /CMap defineresource pop end end\n");

    TPdfDictionary* desc = TPdfDictionary::Create(
        {"Type", "FontDescriptor", "FontName", fontName, "Flags", 32, "FontBBox", TPdfArray::Create({0, 0, 0, 0})});
    desc->GetRef();
    if (!fontBody.empty()) {
      TPdfStream* program = TPdfStream::Create();
      program->Write(fontBody);
      if (fontBody.rfind("OTTO", 0) == 0) {
        // A CFF-flavoured OpenType subset.
        program->Add("Subtype", TPdfObject::Create("OpenType"));
        desc->Add("FontFile3", program);
      } else {
        desc->Add("FontFile2", program);
      }
    }

    TPdfDictionary* font = TPdfDictionary::Create(
        {"Type", "Font", "Subtype", "TrueType", "Name", log.InternalName, "BaseFont", fontName, "Encoding",
         TPdfDictionary::Create({"Type", "Encoding", "Differences", differences}), "FontDescriptor", desc,
         "FirstChar", 1, "LastChar", n, "ToUnicode", toUnicode, "Widths", w});
    fontRes->Add(log.InternalName, font);

    if (log.PhysFont->IsRaster()) {
      // A raster face has no outlines to embed: each glyph becomes a Type3
      // procedure that fills the rendered character's ink with rectangles.
      TPdfDictionary* procs = TPdfDictionary::Create();
      font->Add({"Subtype", "Type3", "CharProcs", procs, "FontMatrix",
                 TPdfArray::Create({TPdfObject::Create(0.001), 0, 0, TPdfObject::Create(0.001), 0, 0}),
                 "FontBBox", TPdfArray::Create({0, 0, 1000, 1000})});
      TFont canvasFont;
      canvasFont.SetName(AnsiToWide(log.Family));
      canvasFont.SetSize(-72);
      // A cell as tall as the screen's pixels per inch, sampled over 200 columns.
      const int32_t m = canvasFont.GetHeight();
      constexpr int32_t kColumns = 200;
      TFontHandle& face = canvasFont.GetHandle();
      for (int32_t r = 1; r <= n; ++r) {
        TPdfStream* g = TPdfStream::Create();
        procs->Add(post.at(static_cast<size_t>(r - 1)), g);
        g->WriteFmt("%d 0 0 0 %d 1000 d1", {widths.Get(r), widths.Get(r)});
        const auto ch = static_cast<char16_t>(log.UsedChars.GetIndex(log.SubsetFirst + r - 1));
        const TMonoBitmap glyph = face.RenderChar(ch, std::max(4 * m, kColumns), 2 * m);
        g->Write(TraceGlyph(glyph, m, kColumns));
        g->Write(" f");
      }
    }
  }
  if (numFonts > 0) resources->Add("Font", fontRes);
}

void TPdfContext::MergeText(bool embedded) {
  const TFontManager& fonts = FontManager();
  FCurTextColor = 0;
  for (TPdfPage* page : FPageContents) {
    if (page->GetWords().empty()) continue;
    const std::string saveStream = std::move(page->Data());
    page->Data().clear();
    int32_t saveStreamPos = 0;
    double curx = 0;
    double cury = 0;
    int32_t curFontIdx = 0;
    int32_t curFontSubIdx = 0;
    int32_t curFontHeight = 0;
    std::string prepared;

    for (const auto& word : page->GetWords()) {
      const TPdfWord& W = *word;
      if (W.StreamPos != saveStreamPos) {
        // Graphics came between the previous word and this one: close the
        // text block, copy them, and open a new block.
        if (saveStreamPos != 0) page->Write(" ET Q");
        page->Write(std::string_view(saveStream).substr(static_cast<size_t>(saveStreamPos),
                                                        static_cast<size_t>(W.StreamPos - saveStreamPos)));
        saveStreamPos = W.StreamPos;
        page->Write(" q BT 1 0 0 -1 0 0 Tm");
        curx = cury = 0;
        curFontIdx = curFontSubIdx = curFontHeight = 0;
        page->SetCurFillColor(-1);
      }
      // The font each character is written with, and the one it was measured in
      // (whose style decides any imitated bold or italic): the word's own, or
      // for a character the word's font lacks, the fallback font that showed it.
      auto written = [embedded](TLogicalFont* f) { return embedded || f->PhysFont->IsRaster() ? f->OrigFont : f; };
      TLogicalFont* F = written(W.Font);
      const TLogicalFont* measured = W.Font;
      double curOffs = 0;
      int64_t curOffs1000 = 0;
      prepared.clear();
      const double y = -(static_cast<double>(W.y) + 100.0 * W.FBaseLineShift);

      auto outStr = [&] {
        const bool imitate = embedded || F->PhysFont->IsRaster();
        const bool forceItalic = imitate && (measured->Style & 2) != 0 && (measured->PhysFont->Style & 2) == 0;
        const bool forceBold = imitate && (measured->Style & 1) != 0 && (measured->PhysFont->Style & 1) == 0;
        const double runX = (W.x + curOffs) / 100.0;
        const double runY = -y / 100.0;
        if (forceItalic) page->WriteFmt(" 1 0 0.2 -1 %.2f %.2f Tm", {runX, runY});
        page->WriteFillColor(W.Color);
        std::string shown = "<";
        for (char c : prepared) shown += Hex2(static_cast<uint8_t>(c));
        shown += ">Tj";
        const double delta = curFontHeight / 100.0;
        // Imitated bold: the run four times, offset by (0,0), (d,0), (d,d), (0,d).
        for (int j = 1; j <= 4; ++j) {
          page->Write(shown);
          if (!forceBold) break;
          if (j == 1) page->WriteFmt(" %.3f 0 Td", {delta});
          if (j == 2) page->WriteFmt(" 0 %.3f Td", {delta});
          if (j == 3) page->WriteFmt(" %.3f 0 Td", {-delta});
        }
        if (forceItalic || forceBold) page->WriteFmt(" 1 0 0 -1 %.2f %.2f Tm", {runX, runY});
      };

      for (size_t i = 0; i < W.FWord.size(); ++i) {
        int32_t ch = W.FWord[i];
        // A surrogate pair is one character.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < W.FWord.size() && W.FWord[i + 1] >= 0xDC00 &&
            W.FWord[i + 1] <= 0xDFFF)
          ch = 0x10000 + ((ch - 0xD800) << 10) + (W.FWord[++i] - 0xDC00);
        if (W.x + curOffs != curx || y != cury) {
          page->WriteFmt(" %.2f %.2f Td", {(W.x + curOffs - curx) / 100.0, (y - cury) / 100.0});
          curx = W.x + curOffs;
          cury = y;
        }
        TLogicalFont* chFont = written(W.Font);
        const TLogicalFont* chMeasured = W.Font;
        if (TLogicalFont* fallback = fonts.FallbackFont(*W.Font, ch)) {
          chFont = written(fallback);
          chMeasured = fallback;
        }
        int32_t p = chFont->UsedChars.IndexOfIndex(ch);
        if (p < 0) {
          // An invisible format character no face has: nothing to draw.
          if (!KeepsSubstitute(ch)) continue;
          // Measured in a face that lacks it, the character was recorded as the space.
          ch = 32;
          p = chFont->UsedChars.IndexOfIndex(32);
        }
        const int32_t width = chFont->UsedChars.Get(ch);
        const int32_t s = p / 255;
        if (chFont->InternalIndex != curFontIdx || s != curFontSubIdx || W.Height != curFontHeight) {
          curFontIdx = chFont->InternalIndex;
          curFontSubIdx = s;
          curFontHeight = W.Height;
          const std::string suffix = s > 0 ? "-" + IntToAnsiStr(s + 1) : "";
          if (!prepared.empty()) {
            outStr();
            prepared.clear();
            curOffs = static_cast<double>(W.Height * curOffs1000 / 10);
          }
          page->WriteFmt("/F%d%s %d Tf", {curFontIdx, suffix, curFontHeight});
        }
        F = chFont;
        measured = chMeasured;
        prepared += static_cast<char>(p % 255 + 1);
        curOffs1000 += width;
      }
      if (!prepared.empty()) outStr();
    }
    page->Write(" ET Q");
    page->Write(std::string_view(saveStream).substr(static_cast<size_t>(saveStreamPos)));
  }
}

}  // namespace folium

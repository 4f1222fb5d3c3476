// The order a mixed-direction line is drawn in, against ICU's visual order
// of the same logical line (ubidi over the whole line at once): punctuation,
// brackets and digits glued to a word of the other direction land where the
// bidirectional algorithm puts them, and brackets set right to left are
// mirrored.

#include <gtest/gtest.h>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>

#include "layout/recording_writer.h"

namespace folium {
namespace {

struct TBidiCloser {
  void operator()(UBiDi* bidi) const noexcept { ubidi_close(bidi); }
};

bool RightToLeftLetter(char32_t c) {
  const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// The line's characters from the left as ICU lays them, mirrored where set
// right to left, without spaces.
std::u16string IcuVisual(const std::u16string& line, UBiDiLevel paragraph) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, TBidiCloser> bidi(ubidi_open());
  ubidi_setPara(bidi.get(), line.data(), static_cast<int32_t>(line.size()), paragraph, nullptr, &status);
  std::u16string out(line.size() * 2, u'\0');
  const int32_t n = ubidi_writeReordered(bidi.get(), out.data(), static_cast<int32_t>(out.size()),
                                         UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<size_t>(std::max(0, n)));
  out.erase(std::remove(out.begin(), out.end(), u' '), out.end());
  return out;
}

// A drawn word's characters from the left: a text with a right-to-left
// letter is shaped right to left (reversed, its brackets mirrored), any
// other left to right as it stands.
std::u16string DrawnFromLeft(const std::u16string& text) {
  bool rtl = false;
  for (const char16_t c : text) rtl = rtl || RightToLeftLetter(c);
  if (!rtl) return text;
  std::u16string out;
  for (size_t i = text.size(); i-- > 0;) out += static_cast<char16_t>(u_charMirror(text[i]));
  return out;
}

struct TCase {
  std::vector<const char*> Runs;  // added one after the other (a run may continue the word before it)
  TTextDirection Direction;
  UBiDiLevel Paragraph;
};

TEST(BidiOrder, LinesAreDrawnInIcuVisualOrder) {
  test::UseTestFontsWithFallbackFaces();
  const TCase cases[] = {
      // Punctuation glued to a Hebrew word inside English.
      {{"see שלום, then"}, tdAuto, 0},
      {{"say \"שלום!\" now"}, tdAuto, 0},
      // Arabic in brackets inside English, and English in brackets inside Hebrew.
      {{"text (عربي) more"}, tdAuto, 0},
      {{"שלום (abc) עולם"}, tdAuto, 1},
      // A number in brackets and a percentage in a right-to-left paragraph.
      {{"מחיר (123) שקל"}, tdAuto, 1},
      {{"הנחה 1.5% היום"}, tdAuto, 1},
      // Digits glued to an Arabic word, and Latin glued to Hebrew.
      {{"عربي123 نص"}, tdAuto, 1},
      {{"abc,שלום def"}, tdAuto, 0},
      // A word whose two parts end up apart: its Hebrew joins the Hebrew after it.
      {{"אב xy,גד הו"}, tdLeftToRight, 0},
      // English with a trailing full stop in a paragraph set right to left.
      {{"שלום hello."}, tdRightToLeft, 1},
      // The comma as a run of its own that continues the Hebrew word.
      {{"see ", "שלום", ", then"}, tdAuto, 0},
      // Brackets alone between Hebrew words.
      {{"שלום ( עולם )"}, tdAuto, 1},
  };
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetEmSize(10);
  for (const TCase& c : cases) {
    TRenderTable table(std::vector<int32_t>{500});
    TRenderCell* cell = table.GetCells(0, 0);
    auto* sequence = static_cast<TRenderSequence*>(
        cell->AddItem(0, 0, std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr, rtaLeft)));
    std::u16string line;
    for (const char* run : c.Runs) {
      sequence->AddText(Utf8ToWide(run), &font);
      line += Utf8ToWide(run);
    }
    sequence->SetDirection(c.Direction);
    test::TRecordingWriter writer;
    sequence->Draw(writer, 0, 0);
    std::vector<test::TCall> words = writer.Only("DrawWord");
    ASSERT_FALSE(words.empty());
    // One line.
    for (const test::TCall& w : words) ASSERT_EQ(w.Args[1], words[0].Args[1]) << line.size();
    std::stable_sort(words.begin(), words.end(),
                     [](const test::TCall& a, const test::TCall& b) { return a.Args[0] < b.Args[0]; });
    std::u16string drawn;
    for (const test::TCall& w : words) drawn += DrawnFromLeft(Utf8ToWide(w.Text));
    drawn.erase(std::remove(drawn.begin(), drawn.end(), u' '), drawn.end());
    EXPECT_EQ(WideToUtf8(drawn), WideToUtf8(IcuVisual(line, c.Paragraph))) << WideToUtf8(line);
    // The pieces do not overlap.
    for (size_t k = 1; k < words.size(); ++k)
      EXPECT_GT(words[k].Args[0], words[k - 1].Args[0]) << WideToUtf8(line) << ": " << words[k].Text;
  }
}

}  // namespace
}  // namespace folium

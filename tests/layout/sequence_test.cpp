#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/layout/word.h>

#include <folium/fonts/measurer.h>
#include "layout/recording_writer.h"

namespace folium {
namespace {

using test::TBox;
using test::TCall;
using test::TestFont;
using test::TextWidth;
using test::TRecordingWriter;

// The items of a sequence: words by their text ("+" before one glued to the
// item before it, "&" before one that continues its word, "~" before the
// hyphen of a soft hyphen), markers as "|", others as "#".
std::string Describe(const TRenderSequence& sequence) {
  std::string s;
  for (int32_t k = 0; k < sequence.Items().Count(); ++k) {
    TRenderAtom* item = sequence.Items()[k];
    if (!s.empty()) s += "/";
    if (item->IsLineBreak()) {
      s += "|";
    } else if (auto* word = dynamic_cast<TRenderWord*>(item)) {
      if (item->IsGlued()) s += "+";   // no space before it
      if (item->IsJoined()) s += "&";  // the same word as the item before it
      if (item->IsSoftHyphen()) s += "~";
      s += WideToUtf8(word->GetWord());
    } else {
      s += "#";
    }
  }
  return s;
}

// A sequence placed in a cell whose content box is Width points wide.
struct TPlaced {
  explicit TPlaced(int32_t Width, TRenderTextAlign Align = rtaLeft, int32_t Indent = 0)
      : Table(std::vector<int32_t>{Width}) {
    Cell = Table.GetCells(0, 0);
    Cell->Indent = Indent;
    Sequence = static_cast<TRenderSequence*>(
        Cell->AddItem(0, 0, std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr, Align)));
  }
  TRenderTable Table;
  TRenderCell* Cell;
  TRenderSequence* Sequence;
};

struct TCutCase {
  const char16_t* Text;
  TRenderTextAlign Align;
  const char* Items;
};

TEST(TextCutting, Cases) {
  const TCutCase cases[] = {
      {u"one   two", rtaLeft, "one/two"},
      {u"one\ttwo", rtaJustify, "one/two"},
      {u"one\r\ntwo", rtaLeft, "one/|/ /|/two"},
      {u"\nfirst", rtaLeft, " /|/first"},
      {u"a\n\nb", rtaCenter, "a/|/ /|/b"},
      {u"trailing   ", rtaLeft, "trailing"},
      {u"   ", rtaLeft, ""},
      {u"no\u00a0break", rtaLeft, "no\u00a0break"},
      {u"a  b\r\nc", rtaTerminal, "a  b/|/c"},
      {u"a\n\nb", rtaTerminal, "a/|/ /|/b"},
      {u"\n", rtaTerminal, " /|"},
      {u"tab\there ", rtaTerminal, "tab\there "},
      // Lines break around ideographs and kana, which carry no spaces; never
      // before a closing mark or after an opening one. Hangul breaks at spaces.
      {u"中文字", rtaLeft, "中/+文/+字"},
      {u"abc中文def ghi", rtaJustify, "abc/+中/+文/+def/ghi"},
      {u"「你好」。他", rtaLeft, "「你/+好」。/+他"},
      {u"ひらがなとカタカナー", rtaLeft, "ひ/+ら/+が/+な/+と/+カ/+タ/+カ/+ナー"},
      {u"한국어 단어", rtaLeft, "한국어/단어"},
      {u"\U00020000\U00020001x", rtaLeft, "\U00020000/+\U00020001/+x"},
      {u"中文", rtaTerminal, "中文"},
      // Inside a word, lines break after a hyphen or a dash (not before a
      // digit, not after a leading one, not between two), before an em dash
      // too, after a slash, and at a zero-width space, which is dropped. A soft hyphen becomes a hyphen of its own,
      // shown only where the line breaks after it.
      {u"well-known", rtaLeft, "well-/+&known"},
      {u"-5 a-1 -flag", rtaLeft, "-5/a-1/-flag"},
      {u"a--b", rtaLeft, "a--/+&b"},
      {u"em\u2014dash en\u2013dash", rtaLeft, "em/+&\u2014/+&dash/en\u2013/+&dash"},
      {u"and/or http://a.b/c", rtaLeft, "and//+&or/http:///+&a.b//+&c"},
      {u"word\u2060joiner", rtaLeft, "word\u2060joiner"},
      // Thai, Lao and Khmer break between words found in a dictionary.
      {u"ภาษาไทยง่าย", rtaLeft, "ภาษา/+ไทย/+ง่าย"},
      {u"zero\u200bwidth", rtaLeft, "zero/+&width"},
      {u"\u200bstart end\u200b", rtaLeft, "start/end"},
      {u"hyph\u00aden", rtaJustify, "hyph/&~-/+&en"},
      {u"(a-)b", rtaLeft, "(a-)b"},
      {u"no\u2011break-hyphen", rtaLeft, "no\u2011break-/+&hyphen"},
  };
  const TFont font = TestFont();
  for (const TCutCase& c : cases) {
    TRenderSequence sequence(c.Text, &font, c.Align);
    EXPECT_EQ(Describe(sequence), c.Items) << WideToUtf8(c.Text);
  }
}

// Texts added one after another: where they meet inside a word, the second
// continues the first's word; gaps come from the texts' own spaces.
TEST(TextCutting, RunsContinueWords) {
  const struct {
    std::vector<std::u16string> Texts;
    TRenderTextAlign Align;
    const char* Items;
  } cases[] = {
      {{u"glued", u", comma"}, rtaLeft, "glued/&,/comma"},
      {{u"bold", u"face", u"d"}, rtaJustify, "bold/&face/&d"},
      {{u"word ", u"next"}, rtaLeft, "word/next"},
      {{u"word", u" next"}, rtaLeft, "word/next"},
      {{u"word", u"\nnext"}, rtaLeft, "word/|/next"},
      {{u"line\n", u"next"}, rtaLeft, "line/|/next"},
      {{u"a", u"", u"b"}, rtaLeft, "a/&b"},
      // Ideographs and kana meeting another text: no gap, and lines may break there.
      {{u"中", u"文"}, rtaLeft, "中/+文"},
      {{u"abc", u"中"}, rtaLeft, "abc/+中"},
      {{u"中", u"abc"}, rtaLeft, "中/+abc"},
      // Terminal text keeps its spaces inside its words: only line ends separate.
      {{u"int", u" main()"}, rtaTerminal, "int/& main()"},
      {{u"int\n", u"main"}, rtaTerminal, "int/|/main"},
  };
  const TFont font = TestFont();
  for (const auto& c : cases) {
    TRenderSequence sequence({}, nullptr, c.Align);
    for (const std::u16string& text : c.Texts) sequence.AddText(text, &font);
    EXPECT_EQ(Describe(sequence), c.Items) << WideToUtf8(c.Texts[0]) << " + " << WideToUtf8(c.Texts[1]);
  }
  // An item added between two texts ends the word.
  TRenderSequence withItem;
  withItem.AddText(u"a", &font);
  withItem.AddItem(std::make_unique<TBox>(1, 5, 10));
  withItem.AddText(u"b", &font);
  EXPECT_EQ(Describe(withItem), "a/#/b");
}

TEST(TextCutting, LinkReachesEveryItemOfTheCall) {
  const TFont font = TestFont();
  TRenderSequence sequence(u"plain", &font, rtaLeft);
  sequence.AddText(u" a\r\nb", &font, "target");
  ASSERT_EQ(Describe(sequence), "plain/a/|/ /|/b");
  EXPECT_EQ(sequence.Items()[0]->LinkTarget, "");
  for (int32_t k = 1; k < sequence.Items().Count(); ++k) EXPECT_EQ(sequence.Items()[k]->LinkTarget, "target");
}

TEST(TextCutting, TextWithoutFontFails) {
  TRenderSequence sequence;
  EXPECT_THROW(sequence.AddText(u"x", nullptr), EFolium);
  EXPECT_NO_THROW(sequence.AddText(u"", nullptr));
}

TEST(RenderWord, MeasuredInItsOwnFont) {
  TFont font = TestFont(10);
  TRenderWord word(u"Hello", font);
  font.SetSize(30);  // later changes do not reach the word
  const TFont original = TestFont(10);
  EXPECT_EQ(word.XWidth(), TextWidth(original, u"Hello"));
  EXPECT_EQ(word.GetWidth(), word.XWidth() / 100);
  EXPECT_EQ(word.GetHSpacing(), TextWidth(original, u" "));
  EXPECT_EQ(word.GetHeight(), 13);
  EXPECT_EQ(word.GetVShift(), GetTextMetrics(original).Descent / 2);
  EXPECT_EQ(word.GetFont().GetSize(), 10);
  TRenderWord page(u"@PAGE@", original);
  EXPECT_EQ(page.XWidth(), 0);
}

TEST(RenderWord, DrawnAloneAboveItsShift) {
  const TFont font = TestFont(10);
  TRenderWord word(u"Hi", font);
  TRecordingWriter writer;
  word.Draw(writer, 10, 20);
  ASSERT_EQ(writer.Calls.size(), 1u);
  EXPECT_EQ(writer.Calls[0].Args[0], 1000);
  EXPECT_EQ(writer.Calls[0].Args[1], (20 - word.GetVShift()) * 100);
}

// The left edges of the boxes a line draws, in points.
std::vector<int32_t> BoxLefts(const TRecordingWriter& writer) {
  std::vector<int32_t> lefts;
  for (const TCall& call : writer.Only("FillRect")) lefts.push_back(call.Args[0]);
  return lefts;
}

std::unique_ptr<TBox> Box(int32_t id, int32_t width, int32_t height = 10, int32_t spacing = 0) {
  return std::make_unique<TBox>(id, width, height, spacing);
}

TEST(LineBreaking, JustificationSpreadsTheSpaceCumulatively) {
  // Four boxes of 10 points in a 50-point line: 10 points over 3 gaps gives 3, 3, 4.
  TPlaced placed(50, rtaJustify);
  for (int id = 1; id <= 4; ++id) placed.Sequence->AddItem(Box(id, 10));
  placed.Sequence->NewLine();
  placed.Sequence->AddItem(Box(5, 10));
  placed.Sequence->AddItem(Box(6, 10));
  placed.Sequence->AddItem(Box(7, 10));
  placed.Sequence->AddItem(Box(8, 10));
  placed.Sequence->AddItem(Box(9, 10));
  placed.Sequence->AddItem(Box(10, 10));
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  // Line 1 ends with a marker: natural gaps. Line 2 (five boxes) is full.
  // Line 3 is the paragraph's last line: natural gaps.
  EXPECT_EQ(BoxLefts(writer), (std::vector<int32_t>{0, 10, 20, 30, 0, 10, 20, 30, 40, 0}));

  TPlaced full(50, rtaJustify);
  for (int id = 1; id <= 4; ++id) full.Sequence->AddItem(Box(id, 10));
  full.Sequence->AddItem(Box(5, 11));
  TRecordingWriter writer2;
  full.Sequence->Draw(writer2, 0, 0);
  // The first line (the fifth box does not fit) is stretched; the last keeps its gaps.
  EXPECT_EQ(BoxLefts(writer2), (std::vector<int32_t>{0, 13, 26, 40, 0}));
}

TEST(LineBreaking, SplitDownJustifiesTheLastLine) {
  TPlaced placed(50, rtaJustify);
  for (int id = 1; id <= 4; ++id) placed.Sequence->AddItem(Box(id, 10, 10));
  for (int id = 5; id <= 7; ++id) placed.Sequence->AddItem(Box(id, 11, 10));
  int32_t splitHeight = 0;
  std::unique_ptr<TRenderAtom> rest(placed.Sequence->Split(10, splitRegular, splitHeight));
  ASSERT_NE(rest, nullptr);
  EXPECT_TRUE(placed.Sequence->GetSplitDown());
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  EXPECT_EQ(BoxLefts(writer), (std::vector<int32_t>{0, 13, 26, 40}));
}

struct TAlignCase {
  TRenderTextAlign Align;
  int32_t Indent;
  std::vector<int32_t> Lefts;
};

TEST(LineBreaking, AlignmentAndIndent) {
  // Boxes of 10 points with 2 points of spacing in a 40-point line, indent 5:
  // left/justify: first line 5+10+2+10+2+10 = 39 fits three; others fit three without indent.
  const TAlignCase cases[] = {
      {rtaLeft, 5, {5, 17, 29, 0}},
      {rtaJustify, 5, {5, 17, 30, 0}},
      {rtaCenter, 5, {3, 15, 27, 15}},
      {rtaRight, 5, {6, 18, 30, 30}},
      {rtaTerminal, 5, {0, 12, 24, 0}},
  };
  for (const TAlignCase& c : cases) {
    TPlaced placed(40, c.Align, c.Indent);
    for (int id = 1; id <= 4; ++id) placed.Sequence->AddItem(Box(id, 10, 10, 200));
    TRecordingWriter writer;
    placed.Sequence->Draw(writer, 0, 0);
    EXPECT_EQ(BoxLefts(writer), c.Lefts) << int(c.Align);
  }
}

// A line that ends at a line break ends with its last item: no space after
// it pushes a right-aligned or centred line off the edge or the middle.
TEST(LineBreaking, LineEndingAtABreakEndsWithItsLastItem) {
  // Boxes of 10 points with 2 points of spacing in a 40-point line: 1 2 | 3.
  const TAlignCase cases[] = {
      {rtaLeft, 0, {0, 12, 0}},
      {rtaCenter, 0, {9, 21, 15}},
      {rtaRight, 0, {18, 30, 30}},
  };
  for (const TAlignCase& c : cases) {
    TPlaced placed(40, c.Align, c.Indent);
    placed.Sequence->AddItem(Box(1, 10, 10, 200));
    placed.Sequence->AddItem(Box(2, 10, 10, 200));
    placed.Sequence->NewLine();
    placed.Sequence->AddItem(Box(3, 10, 10, 200));
    TRecordingWriter writer;
    placed.Sequence->Draw(writer, 0, 0);
    EXPECT_EQ(BoxLefts(writer), c.Lefts) << int(c.Align);
  }
}

TEST(LineBreaking, ContinuationIsNotIndented) {
  TPlaced placed(40, rtaLeft, 5);
  for (int id = 1; id <= 6; ++id) placed.Sequence->AddItem(Box(id, 10, 10, 200));
  int32_t splitHeight = 0;
  std::unique_ptr<TRenderAtom> rest(placed.Sequence->Split(15, splitRegular, splitHeight));
  ASSERT_NE(rest, nullptr);
  TRenderTable other(std::vector<int32_t>{40});
  other.GetCells(0, 0)->Indent = 5;
  auto* continuation = static_cast<TRenderSequence*>(other.GetCells(0, 0)->AddItem(0, 0, std::move(rest)));
  EXPECT_TRUE(continuation->GetSplitUp());
  TRecordingWriter writer;
  continuation->Draw(writer, 0, 0);
  EXPECT_EQ(BoxLefts(writer), (std::vector<int32_t>{0, 12, 24}));
}

// A word wider than the line is cut at the last grapheme cluster that fits,
// in every alignment: no glyph leaves the line box, no character is lost.
TEST(LineBreaking, WordWiderThanTheLineIsCutWhereItFits) {
  const TFont font = TestFont(10);
  const std::u16string longWord = u"Incomprehensibilities\u0301x";  // an accent on the last "s"
  const int32_t wide = TextWidth(font, longWord) / 100;
  for (const TRenderTextAlign align : {rtaLeft, rtaRight, rtaCenter, rtaJustify}) {
    const int32_t width = wide / 3;
    TPlaced placed(width, align, 5);
    placed.Sequence->AddText(u"a " + longWord + u" b", &font);
    TRecordingWriter writer;
    placed.Sequence->Draw(writer, 0, 0);
    std::u16string drawn;
    std::vector<std::u16string> pieces;
    std::set<int32_t> lines;
    for (const TCall& call : writer.Only("DrawWord")) {
      lines.insert(call.Args[1]);
      const std::u16string text = Utf8ToWide(call.Text);
      EXPECT_GE(call.Args[0], 0) << call.Text << " align " << align;
      EXPECT_LE(call.Args[0] + TextWidth(font, text), width * 100) << call.Text << " align " << align;
      drawn += text;
      pieces.push_back(text);
    }
    EXPECT_EQ(drawn, u"a" + longWord + u"b");
    ASSERT_GE(pieces.size(), 5u);
    // Each piece but the last of the word is as long as its line allows: one
    // more character would not fit. The accent stays with its letter.
    for (size_t k = 1; k + 2 < pieces.size(); ++k) {
      EXPECT_GT(TextWidth(font, pieces[k] + pieces[k + 1].substr(0, 1)), width * 100) << WideToUtf8(pieces[k]);
      EXPECT_NE(pieces[k + 1][0], u'\u0301');
    }
    EXPECT_EQ(placed.Sequence->GetHeight(), static_cast<int32_t>(lines.size()) * 13);
  }
}

// A word made of several texts is set as one: no gap inside it, no line
// break inside it when an earlier gap of the line can take the break, and no
// justification space inside it.
TEST(LineBreaking, AWordOfSeveralTextsIsSetAsOne) {
  const TFont font = TestFont(10);
  const TFont bold = TestFont(10, TFontStyle::fsBold);
  const int32_t space = TextWidth(font, u" ");
  // "one two three" fits, "one two three four" does not: "tw" + "o" stays one word.
  const int32_t width = (TextWidth(font, u"one") + TextWidth(font, u"tw") + TextWidth(bold, u"o") +
                         TextWidth(font, u"three") + 2 * space) / 100 + 3;
  TPlaced placed(width, rtaJustify);
  placed.Sequence->AddText(u"one tw", &font);
  placed.Sequence->AddText(u"o", &bold);
  placed.Sequence->AddText(u" three four", &font);
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  const std::vector<TCall> words = writer.Only("DrawWord");
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[2].Args[0], words[1].Args[0] + TextWidth(font, u"tw"));  // "o" right after "tw"
  EXPECT_EQ(words[3].Args[0] + TextWidth(font, u"three"), width * 100);   // justified to the edge
  EXPECT_EQ(words[3].Args[1], words[0].Args[1]);
  EXPECT_NE(words[4].Args[1], words[0].Args[1]);  // "four" on the next line

  // "aaa bbb" fits, "aaa bbbccc" does not: "bbb" + "ccc" moves to the next line whole.
  const int32_t narrow = (TextWidth(font, u"aaa") + space + TextWidth(font, u"bbb")) / 100 + 2;
  TPlaced moved(narrow);
  moved.Sequence->AddText(u"aaa bbb", &font);
  moved.Sequence->AddText(u"ccc", &bold);
  TRecordingWriter writer2;
  moved.Sequence->Draw(writer2, 0, 0);
  const std::vector<TCall> moves = writer2.Only("DrawWord");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_NE(moves[1].Args[1], moves[0].Args[1]);
  EXPECT_EQ(moves[1].Args[0], 0);
  EXPECT_EQ(moves[2].Args[0], TextWidth(font, u"bbb"));
  EXPECT_EQ(moves[2].Args[1], moves[1].Args[1]);
  EXPECT_EQ(moved.Sequence->GetHeight(), 2 * 13);

  // A word wider than the line alone still breaks between its texts, where
  // each fits.
  TPlaced tiny(std::max(TextWidth(font, u"ab"), TextWidth(bold, u"cd")) / 100 + 1);
  tiny.Sequence->AddText(u"ab", &font);
  tiny.Sequence->AddText(u"cd", &bold);
  EXPECT_EQ(tiny.Sequence->GetHeight(), 2 * 13);
}

// A soft hyphen takes no room and shows nothing inside a line; where the
// line breaks after it, its hyphen ends the line. A hyphenated word breaks
// after its hyphen.
TEST(LineBreaking, SoftHyphensAndHyphensBreakWords) {
  const TFont font = TestFont(10);
  const struct {
    const char16_t* Text;
    int32_t Width;  // hundredths of a point, before rounding up to points
    std::vector<std::string> Lines;
  } cases[] = {
      {u"hyph\u00aden", TextWidth(font, u"hyphen"), {"hyphen"}},
      {u"hyph\u00aden", TextWidth(font, u"hyph-"), {"hyph-", "en"}},
      {u"well-known", std::max(TextWidth(font, u"well-"), TextWidth(font, u"known")), {"well-", "known"}},
      {u"a well-known", TextWidth(font, u"a well-"), {"a well-", "known"}},
      {u"a well-known", TextWidth(font, u"a well-known"), {"a well-known"}},
  };
  for (const auto& c : cases) {
    const int32_t width = c.Width / 100 + 1;
    TPlaced placed(width, rtaRight);
    placed.Sequence->AddText(c.Text, &font);
    TRecordingWriter writer;
    placed.Sequence->Draw(writer, 0, 0);
    // The words of each line, a space where a gap parts them; every line ends
    // at the right edge.
    std::vector<std::string> lines;
    int32_t lastY = -1;
    int32_t right = 0;
    for (const TCall& call : writer.Only("DrawWord")) {
      if (call.Args[1] != lastY) {
        if (!lines.empty()) {
          EXPECT_EQ(right, width * 100) << lines.back();
        }
        lines.emplace_back();
        lastY = call.Args[1];
      } else if (call.Args[0] != right) {
        lines.back() += " ";
      }
      lines.back() += call.Text;
      right = call.Args[0] + TextWidth(font, Utf8ToWide(call.Text));
    }
    EXPECT_EQ(right, width * 100) << WideToUtf8(c.Text);
    EXPECT_EQ(lines, c.Lines) << WideToUtf8(c.Text);
  }
}

TEST(LineBreaking, IdeographsFollowEachOtherWithoutGapsAndWrap) {
  const TFont font = TestFont(10);
  const std::u16string text = u"中文字中文字中文字中文字";
  const int32_t one = TextWidth(font, u"中");
  TPlaced placed((5 * one + 50) / 100);  // five ideographs a line, with room to spare
  placed.Sequence->AddText(text, &font);
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  const std::vector<TCall> words = writer.Only("DrawWord");
  ASSERT_EQ(words.size(), text.size());
  for (size_t i = 0; i < words.size(); ++i) {
    // Side by side within a line, each line starting again at the left.
    EXPECT_EQ(words[i].Args[0], static_cast<int32_t>(i % 5) * one) << i;
    EXPECT_EQ(words[i].Args[1], words[i - i % 5].Args[1]) << i;
  }
  EXPECT_NE(words[4].Args[1], words[5].Args[1]);
  EXPECT_EQ(placed.Sequence->GetHeight(), 3 * 13);
}

TEST(LineBreaking, WordsSitOnTheBottomOfTheLine) {
  const TFont small = TestFont(10);
  const TFont big = TestFont(20);
  TPlaced placed(500);
  placed.Sequence->AddText(u"small ", &small);
  placed.Sequence->AddText(u"BIG", &big);
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 7, 100);
  const std::vector<TCall> words = writer.Only("DrawWord");
  ASSERT_EQ(words.size(), 2u);
  const int32_t maxh = test::EmHeight(big);
  TTextMeasurer& measurer = DefaultMeasurer();
  measurer.SetFontForCalc(small);
  const int32_t smallShift = measurer.CalcFontShift();
  measurer.SetFontForCalc(big);
  const int32_t bigShift = measurer.CalcFontShift();
  EXPECT_EQ(words[0].Args[0], 700);
  EXPECT_EQ(words[0].Args[1], (100 + maxh - 13 - smallShift) * 100);
  EXPECT_EQ(words[1].Args[0], 700 + TextWidth(small, u"small") + std::max(TextWidth(small, u" "), TextWidth(big, u" ")));
  EXPECT_EQ(words[1].Args[1], (100 + maxh - maxh - bigShift) * 100);
  EXPECT_EQ(placed.Sequence->GetHeight(), maxh);
}

TEST(Underline, OneSpanPerRunAndLine) {
  const TFont under = TestFont(20, TFontStyle::fsUnderline, 0x0000FF);
  const TFont plain = TestFont(20);
  const int32_t maxh = test::EmHeight(under);
  TPlaced placed(1000);
  placed.Sequence->AddText(u"one two three", &under);
  placed.Sequence->AddText(u"plain", &plain);
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  const std::vector<TCall> lines = writer.Only("DrawLine");
  ASSERT_EQ(lines.size(), 1u);
  const int32_t space = TextWidth(under, u" ");
  const int32_t thirdLeft = (TextWidth(under, u"one") + TextWidth(under, u"two") + 2 * space) / 100;
  const int32_t right = thirdLeft + TextWidth(under, u"three") / 100;
  EXPECT_EQ(lines[0].Args, (std::vector<int32_t>{0, maxh * 9 / 10, right, 0, maxh / 20, 0x0000FF}));

  // The same run over two lines gives two spans.
  TPlaced narrow(TextWidth(under, u"one two") / 100 + 1);
  narrow.Sequence->AddText(u"one two three", &under);
  TRecordingWriter writer2;
  narrow.Sequence->Draw(writer2, 0, 0);
  const std::vector<TCall> spans = writer2.Only("DrawLine");
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].Args[1], maxh * 9 / 10);
  EXPECT_EQ(spans[1].Args[1], maxh + maxh * 9 / 10);
  EXPECT_EQ(spans[1].Args[2], TextWidth(under, u"three") / 100);
}

// A struck-out run gets a line through the middle of its lower-case letters,
// spanning its words as an underline does; a run with both styles gets both.
TEST(Underline, StrikeOutDrawsItsLine) {
  const TFont struck = TestFont(20, TFontStyle::fsStrikeOut, 0x00FF00);
  const TFont both = TestFont(20, TFontStyle::fsStrikeOut | TFontStyle::fsUnderline, 0x0000FF);
  const TFont plain = TestFont(20);
  const int32_t maxh = test::EmHeight(struck);
  TPlaced placed(1000);
  placed.Sequence->AddText(u"gone too", &struck);
  placed.Sequence->AddText(u" kept ", &plain);
  placed.Sequence->AddText(u"twice", &both);
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  const std::vector<TCall> lines = writer.Only("DrawLine");
  ASSERT_EQ(lines.size(), 3u);
  const int32_t space = TextWidth(struck, u" ");
  const int32_t tooLeft = (TextWidth(struck, u"gone") + space) / 100;
  const int32_t goneTooRight = tooLeft + TextWidth(struck, u"too") / 100;
  const int32_t twiceLeft = (TextWidth(struck, u"gone") + TextWidth(struck, u"too") + TextWidth(plain, u"kept") +
                             3 * space) / 100;
  const int32_t twiceRight = twiceLeft + TextWidth(both, u"twice") / 100;
  EXPECT_EQ(lines[0].Args, (std::vector<int32_t>{0, maxh * 11 / 20, goneTooRight, 0, maxh / 20, 0x00FF00}));
  EXPECT_EQ(lines[1].Args, (std::vector<int32_t>{twiceLeft, maxh * 9 / 10, twiceRight - twiceLeft, 0, maxh / 20,
                                                 0x0000FF}));
  EXPECT_EQ(lines[2].Args, (std::vector<int32_t>{twiceLeft, maxh * 11 / 20, twiceRight - twiceLeft, 0, maxh / 20,
                                                 0x0000FF}));
}

TEST(Underline, ThinLinesUnderTwentyPoints) {
  const TFont under = TestFont(10, TFontStyle::fsUnderline);
  TPlaced placed(1000);
  placed.Sequence->AddText(u"x", &under);
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  ASSERT_EQ(writer.Only("DrawLine").size(), 1u);
  EXPECT_EQ(writer.Only("DrawLine")[0].Args[4], 0);
}

TEST(Links, OneRectanglePerRunAndLine) {
  const TFont font = TestFont(10);
  const int32_t space = TextWidth(font, u" ");
  const int32_t a = TextWidth(font, u"alpha");
  const int32_t b = TextWidth(font, u"beta");
  TPlaced placed((a + space + b) / 100 + 1);
  placed.Sequence->AddText(u"alpha beta", &font, "dest");
  placed.Sequence->AddText(u" go", &font, "dest");
  placed.Sequence->AddText(u" up", &font, "other");
  placed.Sequence->LinkName = "para";
  TRecordingWriter writer;
  placed.Sequence->Draw(writer, 0, 0);
  std::vector<std::string> links;
  for (const TCall& call : writer.Calls)
    if (call.Op == "SetLink" || call.Op == "ResolveLink") links.push_back(call.ToString());
  const std::string line1 = "SetLink(0,0," + std::to_string((a + space) / 100 + b / 100) + ",13,dest)";
  const int32_t gamma = TextWidth(font, u"go");
  const int32_t deltaLeft = (gamma + space) / 100;
  EXPECT_EQ(links, (std::vector<std::string>{
                       "ResolveLink(0,0,para)", line1, "ResolveLink(0,13,para)",
                       "SetLink(0,13," + std::to_string(gamma / 100) + ",26,dest)",
                       "SetLink(" + std::to_string(deltaLeft) + ",13," +
                           std::to_string(deltaLeft + TextWidth(font, u"up") / 100) + ",26,other)"}));
}

TEST(PageNumbers, FilledInWhenDrawn) {
  const TFont font = TestFont(10);
  TPlaced placed(500);
  placed.Sequence->AddText(u"@PAGE@ @PAGES@", &font);
  placed.Sequence->AddText(u"@PAGE@", &font, "chapter");
  placed.Sequence->AddText(u"@PAGE@", &font, "nowhere");
  TRecordingWriter writer;
  writer.CurPageNum = 2;
  writer.TotalPages = 17;
  writer.Pages["chapter"] = 4;
  placed.Sequence->Draw(writer, 0, 0);
  std::vector<std::string> texts;
  for (const TCall& call : writer.Only("DrawWord")) texts.push_back(call.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"2", "17", "4", "2"}));
  auto* count = static_cast<TRenderWord*>(placed.Sequence->Items()[1]);
  EXPECT_EQ(count->XWidth(), TextWidth(font, u"17"));
  EXPECT_EQ(count->GetWidth(), TextWidth(font, u"17") / 100);

  // Recalculate shows the current page, whatever the link.
  writer.CurPageNum = 9;
  writer.TotalPages = 120;
  placed.Sequence->Recalculate(writer);
  EXPECT_EQ(WideToUtf8(static_cast<TRenderWord*>(placed.Sequence->Items()[2])->GetAlterWord()), "9");
  EXPECT_EQ(count->XWidth(), TextWidth(font, u"120"));
}

TEST(SequenceSplit, LineByLine) {
  const TFont font = TestFont(10);
  TPlaced placed(TextWidth(font, u"word word") / 100 + 1);
  placed.Sequence->AddText(u"word word word word word word", &font);  // three lines of 13
  ASSERT_EQ(placed.Sequence->GetHeight(), 39);
  struct TCase {
    int32_t Y;
    TRenderSplitMode Mode;
    int32_t SplitHeight;
    bool Rest;
    int32_t Stays;
  } cases[] = {
      {39, splitRegular, 0, false, 6}, {38, splitTest, 26, false, 6}, {12, splitTest, 0, false, 6},
      {30, splitRegular, 0, true, 4},  {12, splitForced, 0, true, 0},
  };
  for (const TCase& c : cases) {
    TPlaced p(TextWidth(font, u"word word") / 100 + 1);
    p.Sequence->AddText(u"word word word word word word", &font);
    int32_t splitHeight = -1;
    std::unique_ptr<TRenderAtom> rest(p.Sequence->Split(c.Y, c.Mode, splitHeight));
    EXPECT_EQ(rest != nullptr, c.Rest) << c.Y;
    EXPECT_EQ(p.Sequence->Items().Count(), c.Stays) << c.Y;
    if (c.Mode == splitTest) {
      EXPECT_EQ(splitHeight, c.SplitHeight) << c.Y;
    }
    if (rest) {
      auto* continuation = dynamic_cast<TRenderSequence*>(rest.get());
      ASSERT_NE(continuation, nullptr);
      EXPECT_EQ(continuation->Items().Count(), 6 - c.Stays);
      EXPECT_EQ(continuation->GetAlign(), rtaLeft);
    }
  }
}

// A sequence measured and then changed measures as a twin made in the changed
// state: the height it keeps between measures never outlives a change.
TEST(SequenceHeight, FollowsChangesAfterAMeasure) {
  const TFont font = TestFont(10);
  const int32_t width = TextWidth(font, u"word word") / 100 + 1;
  const std::u16string text = u"word word word word @PAGES@ word";  // three lines
  struct TCase {
    const char* Name;
    std::function<void(TPlaced&)> Change;
  } cases[] = {
      {"line pitch", [](TPlaced& p) { p.Cell->LineHeight = 20; }},
      {"indent", [&](TPlaced& p) { p.Cell->Indent = width / 2; }},
      {"padding", [](TPlaced& p) { p.Cell->Padding = TRect{10, -1, -1, -1}; }},
      {"more text", [&](TPlaced& p) { p.Sequence->AddText(u" word", &font); }},
      {"item", [](TPlaced& p) { p.Sequence->AddItem(Box(9, 5, 30)); }},
      {"line break", [&](TPlaced& p) {
         p.Sequence->NewLine();
         p.Sequence->AddText(u"w", &font);
       }},
      {"page count", [](TPlaced& p) {
         TRecordingWriter writer;
         writer.TotalPages = 123456789;
         p.Sequence->Recalculate(writer);
       }},
  };
  for (const TCase& c : cases) {
    TPlaced measured(width);
    measured.Sequence->AddText(text, &font);
    const int32_t before = measured.Sequence->GetHeight();
    EXPECT_EQ(measured.Sequence->HeightUpTo(1000), before) << c.Name;
    c.Change(measured);
    TPlaced twin(width);
    twin.Sequence->AddText(text, &font);
    c.Change(twin);
    const int32_t after = twin.Sequence->GetHeight();
    EXPECT_NE(after, before) << c.Name;  // the change moves the lines
    EXPECT_EQ(measured.Sequence->HeightUpTo(1000), after) << c.Name;
    EXPECT_EQ(measured.Sequence->GetHeight(), after) << c.Name;
  }
}

TEST(Sequence, EmptyDrawsNothing) {
  TPlaced placed(100);
  EXPECT_EQ(placed.Sequence->GetHeight(), 0);
  TRecordingWriter writer;
  placed.Sequence->LinkName = "x";
  placed.Sequence->Draw(writer, 0, 0);
  EXPECT_TRUE(writer.Calls.empty());
}

TEST(Sequence, MarkerThenItemStartsANewLine) {
  TPlaced placed(100);
  placed.Sequence->AddItem(Box(1, 10, 5));
  placed.Sequence->NewLine();
  placed.Sequence->NewLine();
  placed.Sequence->AddItem(Box(2, 10, 7));
  // The two markers stay on the first line; the box after them starts the second.
  EXPECT_EQ(placed.Sequence->GetHeight(), 12);
}

}  // namespace
}  // namespace folium

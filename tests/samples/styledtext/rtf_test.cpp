// The RTF reader and writer: what producers write, round trips, malformed input.

#include <string>

#include <gtest/gtest.h>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

#include "rtf.h"
#include "support/test_support.h"

namespace styledtext {
namespace {

using folium::TFontStyle;

TStyledDocument Read(const std::string& rtf) { return ReadRtf(rtf); }

TEST(Rtf, ReadsFontColourStyleAndParagraphProperties) {
  // The font table gives \f0 a charset and a fixed pitch, \deff1 makes Arial the font of text that
  // names none, and the empty first entry of the colour table is index 0, so \cf2 is the blue.
  const TStyledDocument doc = Read(
      "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fmodern\\fcharset204\\fprq1 Courier New;}{\\f1\\fswiss Arial;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\qc\\fi400\\li720\\ri360 plain {\\b\\i bold italic} {\\f0\\fs32\\cf2\\ul big\\ulnone  blue}\\par"
      "\\pard\\qj {\\strike gone}\\line next\\tab end\\par}");
  ASSERT_EQ(doc.Paragraphs.size(), 2u);
  const TParagraph& p = doc.Paragraphs[0];
  EXPECT_EQ(p.Format.Alignment, TAlignment::Center);
  EXPECT_EQ(p.Format.FirstIndent, 400);
  EXPECT_EQ(p.Format.LeftIndent, 720);
  EXPECT_EQ(p.Format.RightIndent, 360);
  // Group ends restore the outer format, so the lone space between the two groups is a run of its
  // own: "plain ", "bold italic", " ", "big", " blue".
  ASSERT_EQ(p.Runs.size(), 5u);
  EXPECT_EQ(p.Runs[0].Text, u"plain ");
  EXPECT_EQ(p.Runs[0].Format.Family, u"Arial");  // \deff1
  EXPECT_EQ(p.Runs[0].Format.HalfPoints, 24);
  EXPECT_EQ(p.Runs[1].Format.Style, TFontStyle::fsBold | TFontStyle::fsItalic);
  const TCharFormat& big = p.Runs[3].Format;
  EXPECT_EQ(p.Runs[3].Text, u"big");
  EXPECT_EQ(big.Family, u"Courier New");
  EXPECT_EQ(big.Charset, 204);
  EXPECT_EQ(big.Pitch, folium::TFontPitch::fpFixed);
  EXPECT_EQ(big.HalfPoints, 32);
  EXPECT_EQ(big.Color, 0xFF0000);  // blue as 0x00BBGGRR
  EXPECT_TRUE(big.Style.Contains(TFontStyle::fsUnderline));
  EXPECT_EQ(p.Runs[4].Text, u" blue");
  EXPECT_FALSE(p.Runs[4].Format.Style.Contains(TFontStyle::fsUnderline));
  const TParagraph& q = doc.Paragraphs[1];
  EXPECT_EQ(q.Format.Alignment, TAlignment::Justify);
  EXPECT_EQ(q.Runs[0].Format.Style, TFontStyle::fsStrikeOut);
  // \line stays inside the paragraph as U+2028, and the closing \par opens no third paragraph.
  EXPECT_EQ(q.Text(), u"gone\u2028next\tend");
}

TEST(Rtf, ReadsCharactersInTheFontsCodePageAndUnicodeWithFallbacks) {
  const TStyledDocument doc = Read(
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}{\\f2\\fcharset128 MS Gothic;}}"
      "caf\\'e9 \\'80 {\\f1 \\'cf\\'f0\\'e8} {\\f2 \\'93\\'fa} \\u8364?\\uc2\\u8220\\'93\\'94x\\uc0\\u-3913 "
      "\\{\\}\\\\\\~}");
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  EXPECT_EQ(doc.Paragraphs[0].Text(), u"caf\u00e9 \u20ac \u041f\u0440\u0438 \u65e5 \u20ac\u201cx\uf0b7{}\\\u00a0");
}

TEST(Rtf, SkipsDestinationsPicturesAndUnknownWords) {
  // \bin4 is followed by four raw bytes that happen to be braces. They must be skipped by count,
  // since taking them as group ends would close the document before E.
  const TStyledDocument doc = Read(
      "{\\rtf1{\\fonttbl{\\f0{\\*\\panose 0000}Arial{\\*\\falt Helvetica};}}{\\stylesheet{\\s1 Heading;}}"
      "{\\info{\\title Secret}}{\\*\\generator Writer}{\\header head}"
      "A{\\pict\\pngblip\\picw10 89504e47}B{\\*\\unknowndest hidden}C\\unknownword42 D"
      "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\bin4 }}}}E{\\object{\\*\\objdata 0102}{\\result R}}}");
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  EXPECT_EQ(doc.Paragraphs[0].Text(), u"ABCDlinkE");
  EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.Family, u"Arial");
}

TEST(Rtf, ListTextBecomesABulletOrStaysAsANumber) {
  const TStyledDocument doc = Read(
      "{\\rtf1{\\listtext\\pard\\plain \\u8226\\'95\\tab}\\ls1 one\\par"
      "{\\pntext 2.\\tab}two\\par plain}");
  ASSERT_EQ(doc.Paragraphs.size(), 3u);
  EXPECT_TRUE(doc.Paragraphs[0].Format.Bullet);
  EXPECT_EQ(doc.Paragraphs[0].Text(), u"one");
  EXPECT_FALSE(doc.Paragraphs[1].Format.Bullet);
  EXPECT_EQ(doc.Paragraphs[1].Text(), u"2.\ttwo");
  // No \pard comes before this paragraph, so the bullet must not carry over from the first one.
  EXPECT_FALSE(doc.Paragraphs[2].Format.Bullet);
}

TEST(Rtf, ParagraphMarksAndTheLastParagraph) {
  struct TCase { const char* Rtf; std::vector<std::u16string> Paragraphs; };
  // A mark ends a paragraph, and text after the last mark makes one more. Four marks in the third
  // case therefore give four paragraphs, two of them empty. Input without text still gives one
  // empty paragraph, a backslash before a line end counts as \par, and \sect followed by \page
  // makes a single break.
  const TCase cases[] = {
      {"{\\rtf1 a\\par b}", {u"a", u"b"}},
      {"{\\rtf1 a\\par b\\par}", {u"a", u"b"}},
      {"{\\rtf1 a\\par\\par b\\par\\par}", {u"a", u"", u"b", u""}},
      {"{\\rtf1 }", {u""}},
      {"{\\rtf1 a\\\r\nb}", {u"a", u"b"}},
      {"{\\rtf1 \\pard\\qc a\\sect\\page b}", {u"a", u"b"}},
  };
  for (const TCase& c : cases) {
    const TStyledDocument doc = Read(c.Rtf);
    std::vector<std::u16string> texts;
    for (const TParagraph& p : doc.Paragraphs) texts.push_back(p.Text());
    EXPECT_EQ(texts, c.Paragraphs) << c.Rtf;
  }
}

// A document with every property the model carries, for the round trips.
TStyledDocument VariedDocument() {
  TStyledDocument doc;
  TCharFormat base;
  TCharFormat bold = base;
  bold.Style = TFontStyle::fsBold;
  TCharFormat red = base;
  red.Color = 0x0000C0;
  red.Family = u"Arial";
  // An odd count of half points, 10.5 points, which would be lost if sizes were rounded to whole
  // points.
  red.HalfPoints = 21;
  TCharFormat cyr = base;
  cyr.Family = u"Courier New";
  cyr.Charset = 204;
  cyr.Pitch = folium::TFontPitch::fpFixed;
  cyr.Style = TFontStyle::fsUnderline | TFontStyle::fsStrikeOut;
  TCharFormat italic = base;
  italic.Style = TFontStyle::fsItalic;
  italic.Color = 0x804000;

  TParagraph p1;
  p1.Format.Alignment = TAlignment::Center;
  p1.Format.FirstIndent = 400;
  p1.Append(u"Centred {braces} \\ and ", base);
  p1.Append(u"bold", bold);
  // The last character lies outside the basic plane and takes two char16_t units, so both halves
  // of the pair have to survive.
  p1.Append(u" caf\u00e9 \u20ac \u65e5\u672c \U0001F600", red);
  TParagraph p2;
  // A hanging indent: the first line starts at 560 - 280 = 280 twips.
  p2.Format = {TAlignment::Justify, -280, 560, 720, true};
  p2.Append(u"\u041f\u0440\u0438\u0432\u0435\u0442\tTab", cyr);
  p2.Append(u"line\u2028break", italic);
  TParagraph empty;
  empty.Format.Alignment = TAlignment::Right;
  TParagraph p4;
  p4.Format.Alignment = TAlignment::Right;
  p4.Append(u"right", base);
  // The empty paragraph at the end needs a mark of its own in the RTF, because the reader opens
  // nothing after a final \par.
  doc.Paragraphs = {p1, p2, empty, p4, empty};
  return doc;
}

TEST(Rtf, RoundTripGivesTheSameModel) {
  const TStyledDocument doc = VariedDocument();
  const std::string once = WriteRtf(doc);
  EXPECT_EQ(ReadRtf(once), doc) << once;
  // Stricter than equal models: writing what was read back must give the same bytes.
  EXPECT_EQ(WriteRtf(ReadRtf(once)), once);
  // The default document makes the same model after a round trip too.
  const TStyledDocument description =
      ReadRtf(folium::test::ReadFile(STYLEDTEXT_DATA_DIR "/Description.rtf"));
  EXPECT_EQ(ReadRtf(WriteRtf(description)), description);
  // Font names read as the writer writes them, even from an entry its group
  // leaves open (found by fuzzing: the first read kept a leading space).
  for (const char* rtf : {"{\\rtf{\\fonttbl{\\f{\\t} {}}\\~\\shp}s", "{\\rtf1{\\fonttbl{\\f0  Arial }}\\f0 x",
                          // "T" is "}" in code page 297: the writer escapes it in the name.
                          "{\\rtf\\ansicpg297{\\fonttbl{\\f T}}%"}) {
    // The name read from such input is not checked here, just that it no longer changes after one
    // write and read.
    const TStyledDocument read = ReadRtf(rtf);
    EXPECT_EQ(ReadRtf(WriteRtf(read)), read) << rtf;
  }
  // Escaped braces and backslashes belong to the name; the unescaped semicolon ends it.
  EXPECT_EQ(ReadRtf("{\\rtf1{\\fonttbl{\\f0 A\\{B\\}\\\\;}}\\f0 x").Paragraphs.at(0).Runs.at(0).Format.Family,
            u"A{B}\\");
}

TEST(Rtf, MalformedInputGivesAnErrorOrABestEffortDocument) {
  EXPECT_THROW(ReadRtf("plain text"), folium::EFormatError);
  EXPECT_THROW(ReadRtf(""), folium::EFormatError);
  EXPECT_THROW(ReadRtf("{\\rtf1" + std::string(5000, '{') + "x"), folium::EFormatError);
  // Both failures throw the same type, so the code is what tells input that is not RTF from
  // nesting that is too deep.
  EXPECT_EQ(folium::test::ErrorCodeOf([] { ReadRtf("plain text"); }), folium::TErrorCode::kMalformedInput);
  EXPECT_EQ(folium::test::ErrorCodeOf([] { ReadRtf("{\\rtf1" + std::string(5000, '{') + "x"); }),
            folium::TErrorCode::kLimitExceeded);
  // Nesting up to the limit is fine.
  std::string deep = "{\\rtf1 ";
  // The \rtf1 group is level one, so starting at 1 opens exactly kMaxRtfDepth groups. None is
  // closed, which the reader accepts.
  for (int i = 1; i < kMaxRtfDepth; ++i) deep += "{\\b ";
  deep += "deep";
  EXPECT_EQ(ReadRtf(deep).Paragraphs.at(0).Text(), u"deep");
  // Truncated inside words, numbers, hex bytes and \bin; absurd numbers.
  const char* const broken[] = {
      "{\\rtf1 abc\\",   "{\\rtf1 abc\\'",  "{\\rtf1 abc\\'4", "{\\rtf1 \\fs99999999999999999999 x",
      "{\\rtf1 \\bin999999999 x", "{\\rtf1 \\u-99999999999 x", "{\\rtf1 \\uc99999\\u65 abcdef",
      "{\\rtf1 {\\colortbl;\\red999999\\green-5;}\\cf1 x", "{\\rtf1 \\fi-99999999\\li99999999 x\\par",
      "{\\rtf1 x}}}}} after", "{\\rtf1 {\\fonttbl{\\f-5 A;}{\\f99999999999 B}\\f-5 x"};
  for (const char* rtf : broken) {
    const TStyledDocument doc = ReadRtf(rtf);
    // Reading must not throw here, and even input cut off early gives at least one paragraph.
    EXPECT_FALSE(doc.Paragraphs.empty()) << rtf;
    for (const TParagraph& p : doc.Paragraphs) {
      // 31680 twips are 22 inches; \li99999999 must come back within that.
      EXPECT_LE(std::abs(p.Format.LeftIndent), 31680) << rtf;
      for (const TRun& r : p.Runs) {
        // Sizes stay between 1 and 1638 points, even for an \fs number too long for a 64-bit
        // integer.
        EXPECT_GE(r.Format.HalfPoints, 2) << rtf;
        EXPECT_LE(r.Format.HalfPoints, 3276) << rtf;
      }
    }
  }
  // The first closing brace ends the document, so the surplus braces and the text after them are
  // ignored.
  EXPECT_EQ(ReadRtf("{\\rtf1 x}}}}} after").Paragraphs.at(0).Text(), u"x");
  EXPECT_EQ(ReadRtf("{\\rtf1 \\uc99999\\u65 abcdef").Paragraphs.at(0).Text(), u"A");
}

}  // namespace
}  // namespace styledtext

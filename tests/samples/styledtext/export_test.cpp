// The PDF export: the run walk against a character-by-character walk, the
// paragraph cells it builds, and the finished file.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <folium/folium.h>

#include "rtf.h"
#include "sample_text.h"
#include "styledtext_document.h"
#include "support/test_support.h"

namespace styledtext {
namespace {

using folium::TFontStyle;

// What a walk asks of the document: paragraphs and runs, in order.
struct TEvent {
  bool Paragraph = false;
  TParaFormat Para;
  std::u16string Text;
  TCharFormat Format;
  TAlignment Alignment = TAlignment::Left;
  friend bool operator==(const TEvent&, const TEvent&) = default;
};

class TRecorder : public TRunSink {
 public:
  void NewParagraph(const TParaFormat& format) override { Events.push_back({true, format, {}, {}, {}}); }
  void AddText(std::u16string_view text, const TCharFormat& format, TAlignment alignment) override {
    Events.push_back({false, {}, std::u16string(text), format, alignment});
  }
  std::vector<TEvent> Events;
};

// The editor's walk, one character at a time: select character i, append LF
// when the line changes, and compare its character and paragraph attributes
// with the run font and the current paragraph; on a difference flush the
// pending text, start a paragraph or take the new font, and test the same
// character again. Every paragraph but the last ends in a mark that has its
// paragraph's attributes and the character attributes before it.
std::vector<TEvent> CharacterWalk(const TStyledDocument& document, const TCharFormat& runFormat) {
  struct TUnit {
    std::u16string Text;
    const TCharFormat* Char;  // null for a paragraph mark
    const TParaFormat* Para;
    size_t Line;
  };
  std::vector<TUnit> units;
  for (size_t i = 0; i < document.Paragraphs.size(); ++i) {
    const TParagraph& p = document.Paragraphs[i];
    for (const TRun& r : p.Runs)
      for (const char16_t c : r.Text) units.push_back({std::u16string(1, c == kLineBreak ? u'\n' : c), &r.Format, &p.Format, i});
    if (i + 1 < document.Paragraphs.size()) units.push_back({u"", nullptr, &p.Format, i});
  }
  TRecorder sink;
  TCharFormat font = runFormat;
  const TParaFormat* cell = nullptr;
  TAlignment align = TAlignment::Left;
  std::u16string t;
  size_t line = 0;
  size_t i = 0;
  while (i < units.size()) {
    const TUnit& u = units[i];
    if (u.Line != line) {
      t += u'\n';
      line = u.Line;
    }
    const bool charMatches = u.Char == nullptr || *u.Char == font;
    const bool paraMatches = cell != nullptr && cell->Alignment == u.Para->Alignment &&
                             cell->FirstIndent == u.Para->FirstIndent && cell->LeftIndent == u.Para->LeftIndent &&
                             cell->RightIndent == u.Para->RightIndent;
    if (charMatches && paraMatches) {
      t += u.Text;
      ++i;
      continue;
    }
    if (!t.empty()) sink.AddText(t, font, align);
    t.clear();
    if (!paraMatches) {
      cell = u.Para;
      align = u.Para->Alignment;
      sink.NewParagraph(*u.Para);
    }
    if (!charMatches) font = *u.Char;
  }
  if (!t.empty()) sink.AddText(t, font, align);
  return sink.Events;
}

std::vector<TEvent> RunWalk(const TStyledDocument& document, const TCharFormat& runFormat) {
  TRecorder sink;
  WalkRuns(document, runFormat, sink);
  return sink.Events;
}

// A document drawn from a few formats, so that neighbours often agree.
TStyledDocument RandomDocument(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<TCharFormat> chars(4);
  chars[1].Style = TFontStyle::fsBold;
  chars[2].Color = 0x0000FF;
  chars[3].Family = u"Arial";
  chars[3].HalfPoints = 20;
  const std::vector<TParaFormat> paras = {{}, {TAlignment::Center, 400, 0, 0, false},
                                          {TAlignment::Left, 0, 720, 360, false}, {TAlignment::Right, 0, 0, 0, true}};
  const std::u16string pieces[] = {u"word ", u"x", u"two words", u"\t", u"a\u2028b", u"\u00e9\u20ac"};
  TStyledDocument doc;
  const int count = 1 + pick(12);
  for (int p = 0; p < count; ++p) {
    TParagraph paragraph;
    paragraph.Format = paras[static_cast<size_t>(pick(4))];
    const int runs = pick(5);  // some paragraphs stay empty
    for (int r = 0; r < runs; ++r) paragraph.Append(pieces[pick(6)], chars[static_cast<size_t>(pick(4))]);
    doc.Paragraphs.push_back(paragraph);
  }
  return doc;
}

TEST(Export, RunWalkAgreesWithTheCharacterWalk) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const TStyledDocument doc = RandomDocument(seed);
    const TCharFormat start = doc.Paragraphs[0].Runs.empty() ? TCharFormat{} : doc.Paragraphs[0].Runs[0].Format;
    ASSERT_EQ(RunWalk(doc, start), CharacterWalk(doc, start)) << "seed " << seed;
    ASSERT_EQ(RunWalk(doc, {}), CharacterWalk(doc, {})) << "seed " << seed;
  }
  const TStyledDocument description = LoadStyledText(STYLEDTEXT_DATA_DIR "/Description.rtf");
  const std::vector<TEvent> events = RunWalk(description, {});
  EXPECT_EQ(events, CharacterWalk(description, {}));
  EXPECT_GT(events.size(), 20u);
}

TCharFormat Coloured(int32_t color) {
  TCharFormat f;
  f.Color = color;
  return f;
}

TEST(Export, EdgeCasesOfTheWalk) {
  // One left-aligned paragraph in one font: one paragraph, one run.
  TStyledDocument one = FromPlainText(u"All of it in one font.");
  std::vector<TEvent> events = RunWalk(one, {});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].Paragraph);
  EXPECT_EQ(events[1].Text, u"All of it in one font.");

  // A colour change in the middle of a paragraph: three runs, one paragraph.
  TStyledDocument coloured;
  coloured.Paragraphs.emplace_back();
  coloured.Paragraphs[0].Append(u"before ", {});
  coloured.Paragraphs[0].Append(u"red", Coloured(0x0000FF));
  coloured.Paragraphs[0].Append(u" after", {});
  events = RunWalk(coloured, {});
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[0].Paragraph);
  EXPECT_EQ(events[2].Text, u"red");
  EXPECT_EQ(events[2].Format.Color, 0x0000FF);
  EXPECT_EQ(events[3].Text, u" after");

  // Only the second paragraph's alignment changes: it starts a paragraph of
  // its own; two equal paragraphs share one, joined by LF.
  TStyledDocument aligned = FromPlainText(u"first\nsecond\nthird");
  aligned.Paragraphs[2].Format.Alignment = TAlignment::Center;
  events = RunWalk(aligned, {});
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].Text, u"first\nsecond\n");
  EXPECT_TRUE(events[2].Paragraph);
  EXPECT_EQ(events[3].Text, u"third");
  EXPECT_EQ(events[3].Alignment, TAlignment::Center);
}

TEST(Export, ParagraphCellsCarryIndentsAndAlignment) {
  folium::test::UseTestFonts();
  folium::TFolium pdf;
  folium::TRenderCell* section = pdf.GetDocument().GetSection(0);
  TStyledDocument doc = FromPlainText(u"centred\nindented");
  doc.Paragraphs[0].Format = {TAlignment::Center, 400, 0, 0, false};
  doc.Paragraphs[1].Format = {TAlignment::Justify, -200, 720, 1440, false};
  TSectionSink sink(section);
  WalkRuns(doc, {}, sink);
  auto* paragraphs = dynamic_cast<folium::TRenderTable*>(section->Atoms().First());
  ASSERT_NE(paragraphs, nullptr);
  ASSERT_EQ(paragraphs->GetRowCount(), 2);
  folium::TRenderCell* centred = paragraphs->GetCells(0, 0);
  EXPECT_EQ(centred->Indent, 20);
  auto* sequence = dynamic_cast<folium::TRenderSequence*>(centred->Atoms().First());
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetAlign(), folium::rtaCenter);
  folium::TRenderCell* indented = paragraphs->GetCells(0, 1);
  EXPECT_EQ(indented->Indent, -10);
  EXPECT_EQ(indented->Padding.Left, 36);
  EXPECT_EQ(indented->Padding.Right, 72);
  EXPECT_EQ(dynamic_cast<folium::TRenderSequence*>(indented->Atoms().First())->GetAlign(), folium::rtaJustify);
}

// Text pdftotext finds in a file, with runs of white space as one space.
std::string PdfText(const std::string& pdf) {
  const folium::test::TRun run = folium::test::Run({"pdftotext", "-enc", "UTF-8", pdf, "-"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::string text;
  for (const char c : run.Output) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f';
    if (!space) text += c;
    else if (!text.empty() && text.back() != ' ') text += ' ';
  }
  return text;
}

TEST(Export, DefaultDocumentBecomesACheckedPdfWithItsOutline) {
  folium::test::UseTestFonts();
  const std::string out = folium::test::ScratchFile("description.pdf");
  {
    folium::TFolium pdf;
    BuildStyledTextDocument(LoadStyledText(STYLEDTEXT_DATA_DIR "/Description.rtf"), {}, STYLEDTEXT_DATA_DIR, pdf);
    pdf.SetFileName(folium::Utf8ToWide(out));
    pdf.GenerateToFile();
  }
  folium::test::ExpectQpdfCheck(out);
  const std::string text = PdfText(out);
  for (const char* words : {"Folium Suite", "What you get", "Accented letters come through as well: café, naïve, €",
                            "Pricing Information", "Product Description", "$195", "Buy now",
                            "You can also purchase Folium Suite in a bundle", "https://folium.example.org/"})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  const std::string qdf = folium::test::QpdfNormalForm(out);
  for (const char* title : {"/Title (Header)", "/Title (Main Text)", "/Title (Pricing Information)"})
    EXPECT_NE(qdf.find(title), std::string::npos) << title;
  EXPECT_NE(qdf.find("/URI (https://folium.example.org/purchase)"), std::string::npos);
  EXPECT_NE(qdf.find("/Subtype /Image"), std::string::npos);
  EXPECT_NE(qdf.find("/DCTDecode"), std::string::npos);  // the logo's JPEG data, unchanged
}

TEST(Export, MissingPictureFailsBeforeAnythingIsAdded) {
  folium::TFolium pdf;
  EXPECT_EQ(folium::test::ErrorCodeOf(
                [&] { BuildStyledTextDocument(FromPlainText(u"x"), {}, folium::test::ScratchDir(), pdf); }),
            folium::TErrorCode::kFileError);
  EXPECT_EQ(pdf.GetContents().GetCounter(), 0);
}

// A document is RTF, or text in UTF-8 or code page 1252; anything else (a
// picture, a PDF, bytes with controls) is refused with the file's name rather
// than shown or exported as text.
TEST(Export, ReadsRtfAndTextAndRefusesTheRest) {
  struct TCase {
    std::string Bytes;
    std::u16string Text;  // what is read; empty when refused
  };
  const TCase cases[] = {
      {"{\\rtf1 Hello}", u"Hello"},
      {" \r\n{\\rtf1 Indented}", u"Indented"},
      {"Caf\xC3\xA9", u"Caf\u00E9"},
      {"Caf\xE9 \x80", u"Caf\u00E9 \u20AC"},  // code page 1252
      {"tab\there", u"tab\there"},
      {"\x81", u""},  // not a character of code page 1252
      {std::string("a\0b", 3), u""},
      {"\x1B[1mbold", u""},
      {"\x89PNG\r\n\x1A\n", u""},
      {"%PDF-1.4\n1 0 obj\n<<>>\nendobj\n", u""},
  };
  const std::string path = folium::test::ScratchFile("document.txt");
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Bytes));
    folium::test::WriteFile(path, c.Bytes);
    if (!c.Text.empty()) {
      EXPECT_EQ(LoadStyledText(path).Text(), c.Text);
      continue;
    }
    try {
      LoadStyledText(path);
      ADD_FAILURE() << "read as a document";
    } catch (const folium::samples::ENotText& e) {
      EXPECT_EQ(e.Code(), folium::TErrorCode::kUnsupported) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace styledtext

// The component end to end: documents generated into files and judged by
// qpdf, poppler's pdftotext and pdfinfo.

#include <folium/component/folium.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

class ComponentTest : public ::testing::Test {
 protected:
  // Selects the test fonts once, before any document measures text.
  static void SetUpTestSuite() { test::UseTestFonts(); }

  // The tests share Arial and vary only its size, so that titles can stand out from body text.
  TFont Font(int size = 10) {
    TFont f;
    f.SetName(u"Arial");
    f.SetSize(size);
    return f;
  }

  // Generates into a scratch file, has qpdf check it, returns the path.
  std::string Generate(TFolium& folium, const std::string& name, const std::string& password = "") {
    // Same name, same path: a test that generates twice under one name overwrites its own earlier
    // file.
    const std::string path = test::ScratchFile(name);
    folium.SetFileName(Utf8ToWide(path));
    folium.SetPdfOptions(test::Reproducible());
    folium.GenerateToFile();
    // Protected files cannot be opened without a password, so the caller passes one that fits; for
    // plain files it stays empty.
    test::ExpectQpdfCheck(path, password);
    return path;
  }

  std::string Text(const std::string& path) {
    // The -layout option keeps words that share a line on the page together on a line of the
    // output, so the tests can search for whole phrases.
    const test::TRun run = test::Run({"pdftotext", "-layout", path, "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return run.Output;
  }
};

// Nothing is added and Start is not called: the component still writes one page in the default
// size, 210 by 297 mm, which is 595 by 841 points.
TEST_F(ComponentTest, DefaultDocumentIsOneEmptyA4Page) {
  TFolium folium;
  const std::string path = Generate(folium, "default.pdf");
  // qpdf's normal form writes the objects uncompressed with fixed line breaks, which is why the
  // media box can be compared as text, one number to a line.
  const std::string qdf = test::QpdfNormalForm(path);
  EXPECT_NE(qdf.find("/MediaBox [\n    0\n    0\n    595\n    841\n  ]"), std::string::npos) << qdf;
  EXPECT_NE(qdf.find("/Producer (Folium Suite 2.0.0.0)"), std::string::npos);
  EXPECT_NE(qdf.find("/Title ()"), std::string::npos);
  EXPECT_EQ(qdf.find("/Encrypt"), std::string::npos);
  EXPECT_NE(qdf.find("/Count 1"), std::string::npos);
}

TEST_F(ComponentTest, SecurityPropertiesChooseKeyAndPermissions) {
  // The permissions are a bit field in /P. With no option set it is 2147479744; allowing printing
  // adds 4 and 2048, the PDF bits for printing and for printing in full quality, giving
  // 2147481796. With all three options of the 128-bit case it is 2147483644.
  const struct {
    TFoliumSecurityMode mode;
    TFoliumSecurityOptions options;
    const char* dictionary;
  } cases[] = {
      {sec40bit, {}, "/Filter /Standard /V 1 /Length 40 /R 2 /P 2147479744"},
      {sec128bit, {secPrint, secExtraction, secModify}, "/Filter /Standard /V 2 /Length 128 /R 3 /P 2147483644"},
      {sec256bit, {secPrint}, "/Filter /Standard /V 5 /Length 256 /R 6 /P 2147481796"},
  };
  for (const auto& c : cases) {
    TFolium folium;
    folium.SetSecurity(c.mode);
    folium.SetSecurityOptions(c.options);
    folium.SetSecurityUserPassword(u"user");
    folium.SetSecurityOwnerPassword(u"owner");
    folium.GetDocument().GetSection(0)->AddText(u"Protected text", Font());
    const std::string path = Generate(folium, "protected.pdf", "user");
    // The encryption dictionary itself stays unencrypted in a protected PDF, so it can be searched
    // in the raw bytes.
    EXPECT_NE(test::ReadFile(path).find(c.dictionary), std::string::npos) << c.dictionary;
    // Generate has checked the file with the user password; the owner password must open it as
    // well.
    test::ExpectQpdfCheck(path, "owner");
    const test::TRun text = test::Run({"pdftotext", "-upw", "user", path, "-"});
    EXPECT_NE(text.Output.find("Protected text"), std::string::npos) << text.Output;
    const test::TRun owner = test::Run({"pdftotext", "-opw", "owner", path, "-"});
    EXPECT_NE(owner.Output.find("Protected text"), std::string::npos) << owner.Output;
  }
}

// Information texts and bookmark titles in any script read back exactly, in
// plain and in protected files; ASCII texts keep their literal form.
TEST_F(ComponentTest, UnicodeTitlesAndBookmarksReadBackExactly) {
  // Protected files encrypt their strings, so the texts take another path there and are read back
  // in both modes.
  for (const TFoliumSecurityMode mode : {secDisabled, sec128bit}) {
    TFolium folium;
    folium.SetSecurity(mode);
    folium.SetSecurityUserPassword(u"user");
    folium.SetSecurityOwnerPassword(u"owner");
    folium.SetPdfTitle(u"\u00E9 \u00FC \u20AC \u2014 \u03A9 \u65E5\u672C");
    folium.SetPdfAuthor(u"\u0391\u03B8\u03B7\u03BD\u03AC \U0001F600");
    folium.SetPdfSubject(u"Plain subject");
    TRenderCell* body = folium.GetDocument().GetSection(0);
    body->AddText(u"Body", Font());
    // Gives the body the name that the bookmarks below point to. A link name is the only tie
    // between an outline entry and its place on a page.
    body->LinkName = "top";
    folium.GetContents().Add(u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", "top")
        ->Add(u"\u4E2D\u6587\u6807\u9898", "top");
    // The byte E9 is an accented e in Windows-1252, and the title has to read back as that
    // character.
    folium.GetContents().Add("Caf\xE9", "top");  // an 8-bit title
    const std::string pw = mode == secDisabled ? "" : "user";
    const std::string path = Generate(folium, "unicode_titles.pdf", pw);

    EXPECT_EQ(test::PdfInfoField(path, "Title", pw), "\u00E9 \u00FC \u20AC \u2014 \u03A9 \u65E5\u672C");
    EXPECT_EQ(test::PdfInfoField(path, "Author", pw), "\u0391\u03B8\u03B7\u03BD\u03AC \U0001F600");
    const test::TRun dests = test::Run(
        {"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/component/check_destinations.py", path, pw});
    ASSERT_EQ(dests.ExitCode, 0) << dests.Output;
    for (const char* line : {"outline 0 \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC -> page 1\n",
                             "outline 1 \u4E2D\u6587\u6807\u9898 -> page 1\n", "outline 0 Caf\u00E9 -> page 1\n"})
      EXPECT_NE(dests.Output.find(line), std::string::npos) << line << dests.Output;
    // Only the plain file shows its strings in the raw bytes; in the protected one they are
    // encrypted.
    if (mode == secDisabled) {
      const std::string file = test::ReadFile(path);
      EXPECT_NE(file.find("/Subject (Plain subject)"), std::string::npos);
      // A text beyond ASCII is written as hexadecimal UTF-16 after the mark FEFF: 00E9, 0020,
      // 00FC, 0020, 20AC, 0020, 2014, 0020. The last 0 searched for is the first digit of 03A9.
      EXPECT_NE(file.find("/Title <FEFF00E9002000FC002020AC0020201400200"), std::string::npos);
    }
  }
}

// 40-bit and 128-bit security hash Windows-1252 bytes: a password beyond that
// code page fails before anything is written, instead of becoming "?".
TEST_F(ComponentTest, PasswordOutsideTheCodePageFailsAndWritesNothing) {
  // Each pass sets just one of the two passwords, so the check is shown to cover the user's and
  // the owner's separately.
  for (const bool owner : {false, true}) {
    TFolium folium;
    folium.SetSecurity(sec128bit);
    (owner ? folium.SetSecurityOwnerPassword(u"\u03A9") : folium.SetSecurityUserPassword(u"\u03A9"));
    const std::string path = test::ScratchFile("greek128.pdf");
    folium.SetFileName(Utf8ToWide(path));
    try {
      folium.GenerateToFile();
      ADD_FAILURE() << "generated";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kEncryption) << e.what();
      // The message names the character that has no place in the code page, both as itself and by
      // its code point.
      EXPECT_NE(std::string(e.what()).find("\"\u03A9\" (U+03A9)"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // An empty directory shows more than the missing file does: no temporary file was left either.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(path).parent_path()));
  }
}

TEST_F(ComponentTest, PageNumbersHeaderAndFooterRepeat) {
  TFolium folium;
  TFoliumDocument& doc = folium.GetDocument();
  TRenderCell* footer = doc.GetFooter();
  // The markers are filled in page by page. The total has to be known before the first page is
  // written.
  footer->AddText(u"Page @PAGE@ of @PAGES@", Font());
  doc.GetHeader()->AddText(u"Running head", Font());
  TRenderCell* body = doc.GetSection(0);
  // Enough lines to run over one page, so that header and footer have to repeat.
  for (int i = 0; i < 150; ++i) body->AddParagraph()->AddText(u"Line " + Utf8ToWide(std::to_string(i)), Font());
  const std::string path = Generate(folium, "pages.pdf");
  const std::string text = Text(path);
  const test::TRun info = test::Run({"pdfinfo", path});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info.Output, m, std::regex("Pages:\\s+(\\d+)")));
  // The number of pages depends on line heights, so it is read from the file rather than fixed
  // here; the test asks for two or more.
  const int pages = std::stoi(m[1]);
  EXPECT_GE(pages, 2);
  for (int p = 1; p <= pages; ++p)
    EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << p;
  // Exactly one heading per page: a page without a header or one with two headers both change the
  // count.
  size_t heads = 0;
  for (size_t at = text.find("Running head"); at != std::string::npos; at = text.find("Running head", at + 1)) ++heads;
  EXPECT_EQ(heads, static_cast<size_t>(pages));
  // The last line shows that nothing was lost where the text was divided between pages.
  EXPECT_NE(text.find("Line 149"), std::string::npos);
}

TEST_F(ComponentTest, TablePagePaintsBackgroundsTextAndGridInOneRunEach) {
  TFolium folium;
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{120, 80});
  table->Border = 0;
  table->Padding = TRect{3, 2, 3, 2};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col) {
      TRenderCell* cell = table->GetCells(col, row);
      // Rows 1 and 3 are grey across both columns. Neighbouring cells of one colour should join
      // into one rectangle per row, so four grey cells give two rectangles.
      if (row % 2 == 1) cell->BgColor = 0xE6E6E6;
      // Numbers the cells along the rows: row 3, column 1 is 3 * 2 + 1 = 7, the last one looked
      // for below.
      cell->AddText(u"cell " + Utf8ToWide(std::to_string(row * 2 + col)), Font());
    }
  folium.GetDocument().GetSection(0)->AddItem(0, 0, std::move(table));
  const std::string path = Generate(folium, "striped.pdf");
  const std::string qdf = test::QpdfNormalForm(path);
  const size_t page = qdf.find("%% Contents for page 1");
  ASSERT_NE(page, std::string::npos);
  // Skips the seven characters of the keyword and its line break, so that content starts with the
  // first drawing operator.
  const size_t begin = qdf.find("stream\n", page) + 7;
  const std::string content = qdf.substr(begin, qdf.find("endstream", begin) - begin);
  const auto count = [&content](const std::string& what) {
    size_t n = 0;
    for (size_t at = content.find(what); at != std::string::npos; at = content.find(what, at + 1)) ++n;
    return n;
  };
  // The stripes of both grey rows filled at once, a rectangle per row, then
  // every word in one text block, then the whole grid stroked once.
  EXPECT_EQ(count(" re f"), 1u) << content;
  // This pattern also matches inside the one above, so the two rectangles counted include the one
  // that is followed by the fill.
  EXPECT_EQ(count(" re "), 2u) << content;
  EXPECT_EQ(count("BT"), 1u) << content;
  EXPECT_EQ(count(" l S"), 1u) << content;
  // Later painting covers earlier painting, so the backgrounds have to come before the words. The
  // grid follows the text.
  EXPECT_LT(content.find(" re f"), content.find("BT"));
  EXPECT_LT(content.find("ET"), content.find(" m "));
  const std::string text = Text(path);
  for (int k = 0; k < 8; ++k) EXPECT_NE(text.find("cell " + std::to_string(k)), std::string::npos) << k;
}

TEST_F(ComponentTest, ContentsLinesShowAnchorPages) {
  TFolium folium;
  TFoliumDocument& doc = folium.GetDocument();
  TRenderCell* body = doc.GetSection(0);
  // A contents line before its target, then three pages of sections.
  body->AddParagraph()->AddText(u"Chapter two is on page @PAGE@", Font(), rtaLeft, "CHAPTER2");
  // Each section starts a page and section 0 holds the contents line, so chapter n stands on page
  // n + 1.
  for (int section = 1; section <= 3; ++section) {
    TRenderCell* s = doc.GetSection(section);
    TRenderCell* title = s->AddParagraph();
    title->AddText(u"Chapter " + Utf8ToWide(std::to_string(section)), Font(14));
    title->LinkName = "chapter" + std::to_string(section);  // names ignore letter case
  }
  doc.GetSection(3)->AddParagraph()->AddText(u"Back to page @PAGE@", Font(), rtaLeft, "Chapter1");
  TFoliumContentsItem& contents = folium.GetContents();
  TFoliumContentsItem* one = contents.Add("One", "chapter1");
  one->Add("One, first part", "chapter1");
  TFoliumContentsItem* two = contents.Add("Two", "chapter2");
  two->Add("Two, first part", "chapter2");
  const std::string path = Generate(folium, "contents.pdf");
  const std::string text = Text(path);
  // The target lies after the line that refers to it, so its page number is not known when the
  // line is added and must be found before page 1 is written.
  EXPECT_NE(text.find("Chapter two is on page 3"), std::string::npos) << text;
  EXPECT_NE(text.find("Back to page 2"), std::string::npos) << text;
  // Where the outline and the links lead, as pikepdf reads them.
  const test::TRun dests = test::Run(
      {"/usr/bin/python3", std::string(FOLIUM_TEST_SOURCE_DIR) + "/component/check_destinations.py", path});
  ASSERT_EQ(dests.ExitCode, 0) << dests.Output;
  for (const char* line : {"outline 0 One -> page 2\n", "outline 1 One, first part -> page 2\n",
                           "outline 0 Two -> page 3\n", "outline 1 Two, first part -> page 3\n",
                           "link page 1 -> page 3\n", "link page 4 -> page 2\n"})
    EXPECT_NE(dests.Output.find(line), std::string::npos) << line << dests.Output;
  EXPECT_EQ(folium.GetContents().GetCounter(), 0);  // the generation consumed the bookmarks
}

TEST_F(ComponentTest, GeneratingTwiceGivesAnEmptySecondDocument) {
  TFolium folium;
  // The content is used up by the first generation. The second one neither fails nor repeats it,
  // but starts from an empty document.
  folium.GetDocument().GetSection(0)->AddText(u"Once", Font());
  const std::string first = Text(Generate(folium, "first.pdf"));
  EXPECT_NE(first.find("Once"), std::string::npos);
  const std::string second = Text(Generate(folium, "second.pdf"));
  EXPECT_EQ(second.find("Once"), std::string::npos);
}

// A document measures its text in its own font set, from the first text
// added: the thread's own font set, which outlives every document, records
// none of it and does not grow with each document built.
TEST_F(ComponentTest, TextIsMeasuredInTheDocumentsOwnFontSet) {
  // A new thread starts with a font set that no other test has used, so a character found in it
  // could only come from this document. The assertions run inside the thread, because FontManager
  // answers for the calling thread.
  std::thread([this] {
    TFolium folium;
    folium.GetDocument().GetSection(0)->AddText(u"\u00e9t\u00e9", Font());
    // Find reports the place of the character here; the test needs the call's result alone.
    int32_t position = 0;
    for (const auto& [key, logical] : FontManager().Logicals)
      EXPECT_FALSE(logical->UsedChars.Find(0xE9, position)) << key;
    EXPECT_NE(Text(Generate(folium, "own-fonts.pdf")).find("\xc3\xa9t\xc3\xa9"), std::string::npos);
  }).join();
}

TEST_F(ComponentTest, GenerateToStringDecodesTheBytes) {
  TFolium folium;
  const std::u16string s = folium.GenerateToString();
  // The bytes are decoded as Windows-1252: the comment line after the version holds 80, 81, 82 and
  // 83. The code page assigns no character to 81, so it comes through as U+0081. The fifteen
  // characters are nine for the version line and six for the comment line.
  EXPECT_EQ(s.substr(0, 15), u"%PDF-1.0\n%\u20AC\u0081\u201A\u0192\n");
}

// A picture that cannot be drawn, to make a generation fail half-way.
TEST_F(ComponentTest, ContentThatCanNeverBePlacedFailsInsteadOfLooping) {
  // Each entry builds a document whose layout could repeat without end, because a new page brings
  // the content no closer to being placed. The name identifies the failing case in the messages.
  const std::pair<const char*, std::function<void(TFoliumDocument&)>> documents[] = {
      // Header, section and footer each take 278 points of margins: 7 points
      // of the A4 page are left for the body, less than any line of text.
      {"no room for a line",
       [this](TFoliumDocument& doc) {
         doc.SetMargins(5, 139, 5, 139);
         doc.GetSection(0)->AddText(u"Never placed", Font());
       }},
      // A paragraph of two atoms taller than the page, beside a cell that
      // fits: every page moves the paragraph on and keeps only the padding of
      // the cell beside it.
      {"undividable paragraph beside a fitting cell",
       [this](TFoliumDocument& doc) {
         const TFont font = Font();
         auto nested = std::make_unique<TRenderTable>(std::vector<int32_t>{200, 200});
         nested->Padding = TRect{2, 2, 2, 2};
         TRenderCell* paragraph = nested->GetCells(0, 0)->AddParagraph();
         std::u16string lines;
         // A hundred lines at roughly 10 points need about 1000 points, more than the 841 of the
         // page.
         for (int k = 0; k < 100; ++k) lines += u"line\r\n";
         paragraph->AddItem(0, 0, std::make_unique<TRenderSequence>(lines, &font, rtaLeft));
         paragraph->AddItem(0, 0, std::make_unique<TRenderSequence>(u"second atom", &font, rtaLeft));
         nested->GetCells(1, 0)->AddText(u"fits", font);
         doc.GetSection(0)->AddItem(0, 0, std::move(nested));
       }},
  };
  for (const auto& [name, build] : documents) {
    TFolium folium;
    build(folium.GetDocument());
    // The output goes to memory, as the error is what counts here.
    TStringStream stream;
    try {
      folium.GenerateToStream(stream);
      ADD_FAILURE() << name << ": generation finished";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kDoesNotFit) << name;
      // The whole message is compared, not just its beginning, so both documents must fail for the
      // same reason.
      EXPECT_STREQ(e.what(), "Page layout makes no progress: the content cannot be placed on a page") << name;
    }
  }
}

// A picture that behaves like a small bitmap until it is drawn. The error therefore comes up in
// the middle of a generation, after output has begun or been prepared, and not while the document
// is built.
class TBrokenGraphic : public TBitmap {
 public:
  TBrokenGraphic() : TBitmap(4, 4) {}
  // An exception made from a message alone carries the general error code, which the test below
  // expects to see unchanged.
  void Draw(TBitmap&) const override { throw EFolium("the picture is broken"); }
  // Returns another broken picture, so that a copy taken by the layout fails in the same way
  // instead of drawing as an ordinary bitmap.
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBrokenGraphic>(); }
};

TEST_F(ComponentTest, FailedGenerationLeavesTheExistingFile) {
  TFolium folium;
  // Without a file name the generation is refused as misuse.
  try {
    folium.GenerateToFile();
    FAIL();
  } catch (const EFolium& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kMisuse);
    EXPECT_STREQ(e.what(), "FileName property is not assigned");
  }
  const std::string dir = test::ScratchDir() + "/target";
  // Starts from an empty directory, because the files in it are counted below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/out.pdf";
  test::WriteFile(path, "precious");
  folium.SetFileName(Utf8ToWide(path));
  TBrokenGraphic broken;
  folium.GetDocument().GetSection(0)->AddItem(0, 0, std::make_unique<TRenderImage>(broken, true));
  // The picture's own error comes through as it was raised.
  EXPECT_EQ(test::ErrorCodeOf([&] { folium.GenerateToFile(); }), TErrorCode::kGeneral);
  // The old content survives, so the output must not be written straight into the target: it can
  // take the file's place only once it is complete.
  EXPECT_EQ(test::ReadFile(path), "precious");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  // A good generation replaces the file.
  folium.GetDocument().GetSection(0)->AddText(u"Fine", Font());
  // Succeeds although the broken picture was added to the same section before: the failed
  // generation has used up that content too, and the new text stands in a fresh document.
  folium.GenerateToFile();
  EXPECT_EQ(test::ReadFile(path).substr(0, 8), "%PDF-1.0");
}

}  // namespace
}  // namespace folium

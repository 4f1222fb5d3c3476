// The paragraph sample: its window driven offscreen, and its document read back
// by poppler and pikepdf.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QPushButton>

#include <folium/folium.h>

#include "desktop_recorder.h"
#include "main_window.h"
#include "proseflow_document.h"
#include "sample_text.h"
#include "support/test_support.h"

namespace proseflow {
namespace {

using folium::test::Run;

// The same number as first and last page limits the output to that page.
std::string PageText(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  return Run({"pdftotext", "-f", p, "-l", p, pdf, "-"}).Output;
}

// The page's text lines, leaving out empty ones.
std::vector<std::string> PageLines(const std::string& pdf, int page) {
  std::vector<std::string> lines;
  std::istringstream in(PageText(pdf, page));
  // pdftotext puts a form feed after the page's last line end, so the final piece read is a lone
  // "\f"; it is dropped with the empty lines.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line != "\f") lines.push_back(line);
  return lines;
}

int PageCount(const std::string& pdf) {
  std::smatch m;
  // Kept in a variable because the match refers to characters inside it, and they must still exist
  // when m[1] is read. "Pages:          2" gives 2; output without such a line gives 0.
  const std::string info = Run({"pdfinfo", pdf}).Output;
  return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// Where the outline entries and links lead, one line each (see check_destinations.py).
std::vector<std::string> Destinations(const std::string& pdf) {
  const auto run = Run({"/usr/bin/python3", FOLIUM_TEST_SOURCE_DIR "/component/check_destinations.py", pdf});
  // A failure is recorded but the function goes on, so the caller's comparison also shows what the
  // script printed.
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<std::string> lines;
  std::istringstream in(run.Output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::u16string> Memo(std::initializer_list<const char16_t*> lines) {
  // The two pointers cannot be turned into strings, so the braces pick the vector's range
  // constructor, which makes one string from each literal.
  return {lines.begin(), lines.end()};
}

// Builds and writes a memo without the window. The file name has to be set before GenerateToFile,
// and the finished file goes through qpdf's check before its path is returned.
std::string Generate(const std::vector<std::u16string>& lines, const std::string& name = "memo.pdf") {
  folium::TFolium pdf;
  BuildMemo(lines, pdf);
  const std::string path = folium::test::ScratchFile(name);
  pdf.SetFileName(folium::Utf8ToWide(path));
  pdf.GenerateToFile();
  folium::test::ExpectQpdfCheck(path);
  return path;
}

class ProseflowWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folium::test::UseTestFonts();
    desktop.Attach(form.Desktop);
  }
  // Loaded while the fixture is constructed, before SetUp runs; an unreadable file would stop the
  // test there with an exception.
  TMainForm form{LoadLines(SAMPLE_DATA_DIR "/lines.rtf")};
  folium::samples::TDesktopRecorder desktop;
};

// In document order, since the contents lines and the outline entries are compared in this
// sequence.
const char* const kHeadings[] = {"Moving the office archive to PDF", "What changes for you", "Naming and filing",
                                 "Fonts and appearance", "Protecting confidential files", "Timetable and help"};

TEST_F(ProseflowWindow, GeneratesTheShippedMemoWithLinkedContentsAndOutline) {
  const std::string path = folium::test::ScratchFile("memo.pdf");
  desktop.Answer = QString::fromStdString(path);
  form.show();
  form.Button1->click();

  EXPECT_EQ(desktop.Asked, 1);
  EXPECT_TRUE(desktop.AskedPath.endsWith("/memo.pdf")) << desktop.AskedPath.toStdString();
  EXPECT_EQ(desktop.AskedFilter, "PDF Documents (*.pdf);;All Files (*)");
  EXPECT_TRUE(desktop.Errors.isEmpty()) << desktop.Errors.join("\n").toStdString();
  EXPECT_EQ(desktop.Opened, QStringList{desktop.Answer});
  folium::test::ExpectQpdfCheck(path);

  // Page 1: the title in the header, the contents' title and one line per
  // heading, each a link; the body starts on page 2 under the same header.
  ASSERT_EQ(PageCount(path), 2);
  std::string contents = PageText(path, 1);
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // page begins.
  EXPECT_EQ(contents.rfind("Folium Paragraph Demo\nTable Of Contents\n", 0), 0u) << contents;
  std::string expected;
  for (const char* h : kHeadings) expected += std::string(h) + "\n";
  // The headings are joined into one string, so they must stand on consecutive lines with nothing
  // between them.
  EXPECT_NE(contents.find(expected), std::string::npos) << contents;
  EXPECT_EQ(PageText(path, 2).rfind("Folium Paragraph Demo\nMoving the office archive to PDF\n", 0), 0u);

  // Thirteen entries in all: the contents' own outline entry, six for the headings and six links.
  // Comparing whole lists also rules out extra entries and a different order.
  std::vector<std::string> want = {"outline 0 Table Of Contents -> page 1"};
  for (const char* h : kHeadings) want.push_back(std::string("outline 0 ") + h + " -> page 2");
  for (size_t i = 0; i < std::size(kHeadings); ++i) want.push_back("link page 1 -> page 2");
  EXPECT_EQ(Destinations(path), want);
}

TEST_F(ProseflowWindow, GeneratesWhatTheTextAreaHolds) {
  const std::string path = folium::test::ScratchFile("edited.pdf");
  desktop.Answer = QString::fromStdString(path);
  // The blank line makes two paragraphs of this text; the first becomes the heading and the second
  // the body.
  form.MainText->setPlainText("Edited heading\n\nEdited body");
  form.GeneratePDF();
  ASSERT_TRUE(desktop.Errors.isEmpty()) << desktop.Errors.join("\n").toStdString();
  // Page 2, because the contents take up page 1 even for a single heading.
  EXPECT_NE(PageText(path, 2).find("Edited heading\nEdited body"), std::string::npos);
}

TEST_F(ProseflowWindow, CancellingThePromptWritesNothing) {
  desktop.Answer.clear();
  form.GeneratePDF();
  EXPECT_EQ(desktop.Asked, 1);
  // The prompt was asked and cancelled, and not even an empty file may remain.
  EXPECT_TRUE(std::filesystem::is_empty(folium::test::ScratchDir()));
  EXPECT_TRUE(desktop.Errors.isEmpty());
  EXPECT_TRUE(desktop.Opened.isEmpty());
}

TEST_F(ProseflowWindow, AFailedGenerationIsReportedAndNothingOpened) {
  desktop.Answer = QString::fromStdString(folium::test::ScratchFile("missing-folder/memo.pdf"));
  form.GeneratePDF();
  // The error arrives through the recorder, so the window has caught the exception itself.
  ASSERT_EQ(desktop.Errors.size(), 1);
  EXPECT_TRUE(desktop.Errors[0].contains("missing-folder/memo.pdf")) << desktop.Errors[0].toStdString();
  EXPECT_TRUE(desktop.Opened.isEmpty());
}

TEST(ProseflowMemo, BlankLinesEndParagraphsAndSingleBreaksJoinLines) {
  folium::test::UseTestFonts();
  // Six lines make three paragraphs: the heading, the two lines that are joined by a space, and
  // the last one.
  const auto memo = Memo({u"A heading", u"", u"first line", u"second line", u"", u"Last paragraph"});
  folium::TFolium pdf;
  BuildMemo(memo, pdf);
  // One bookmark for the contents, one for the single heading.
  ASSERT_EQ(pdf.GetContents().GetCounter(), 2);
  // Item 0 is the bookmark of the contents, so the heading is item 1.
  EXPECT_EQ(pdf.GetContents().GetItem(1)->Title, "A heading");
  EXPECT_EQ(pdf.GetContents().GetItem(1)->Link, "0");

  // Builds the memo a second time from the same lines; the first document was needed just to look
  // at its bookmarks.
  const std::string path = Generate(memo);
  using TLines = std::vector<std::string>;
  // The contents list the heading alone, not the two body paragraphs.
  EXPECT_EQ(PageLines(path, 1), (TLines{"Folium Paragraph Demo", "Table Of Contents", "A heading"}));
  EXPECT_EQ(PageLines(path, 2),
            (TLines{"Folium Paragraph Demo", "A heading", "first line second line", "Last paragraph"}));
}

TEST(ProseflowMemo, ParagraphsPastTheThirteenKindsAreLeftOut) {
  folium::test::UseTestFonts();
  std::vector<std::u16string> memo;
  for (int i = 0; i < 15; ++i) {
    memo.push_back(u"Paragraph" + folium::Utf8ToWide(std::to_string(i)));
    // The empty line ends the paragraph; without it all fifteen would be joined into one.
    memo.push_back(u"");
  }
  const std::string path = Generate(memo);
  const std::string body = PageText(path, 2);
  // Numbering starts at 0, so Paragraph12 is the thirteenth and the last one kept.
  EXPECT_NE(body.find("Paragraph12"), std::string::npos);
  EXPECT_EQ(body.find("Paragraph13"), std::string::npos);
  EXPECT_EQ(body.find("Paragraph14"), std::string::npos);
  // Headings are the 1st, 4th, 6th, 8th, 10th and 12th paragraphs.
  std::vector<std::string> outline;
  // The link entries are filtered out, which leaves the outline alone to compare. The ordinals
  // above turn into the numbers 0, 3, 5, 7, 9 and 11.
  for (const std::string& line : Destinations(path))
    if (line.rfind("outline", 0) == 0) outline.push_back(line);
  EXPECT_EQ(outline, (std::vector<std::string>{
                         "outline 0 Table Of Contents -> page 1", "outline 0 Paragraph0 -> page 2",
                         "outline 0 Paragraph3 -> page 2", "outline 0 Paragraph5 -> page 2",
                         "outline 0 Paragraph7 -> page 2", "outline 0 Paragraph9 -> page 2",
                         "outline 0 Paragraph11 -> page 2"}));
}

TEST(ProseflowMemo, LoadsUtf8LinesWithEitherLineEnd) {
  const std::string path = folium::test::ScratchFile("memo.txt");
  folium::test::WriteFile(path, "Caf\xC3\xA9\r\n\r\nplain\nlast");
  // The CR is removed along with its LF, the blank line is kept as an empty string because it
  // separates paragraphs, and the last line counts although nothing ends it.
  EXPECT_EQ(LoadLines(path), Memo({u"Caf\u00E9", u"", u"plain", u"last"}));
  try {
    LoadLines(folium::test::ScratchFile("absent.txt"));
    FAIL() << "no error for a missing file";
  } catch (const folium::EFolium& e) {
    EXPECT_EQ(e.Code(), folium::TErrorCode::kFileError) << e.what();
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + folium::test::ScratchFile("absent.txt") + "\""),
              std::string::npos)
        << e.what();
  }
}

// What a memo may hold: UTF-8 text with tabs, line ends and form feeds. Bytes
// of a picture or a PDF, controls, and malformed UTF-8 are refused with the
// file's name rather than put on the page.
TEST(ProseflowMemo, RefusesFilesThatAreNotText) {
  struct TCase {
    std::string Bytes;
    bool Text;
  };
  // The string with a zero byte needs its length given, or it would stop at "a". The byte-order
  // mark is a literal of its own because the "b" after it would be read as another hex digit. The
  // PDF row consists of printable ASCII and line feeds, so a check for controls and malformed
  // UTF-8 would let it through; it has to be recognised in another way.
  const TCase cases[] = {
      {"", true},
      {"plain\n", true},
      {"tab\there\fform feed\r\n", true},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xEF\xBB\xBF" "byte order mark", true},
      {std::string("a\0b", 3), false},
      {"bell\a", false},
      {"\x1B[31mred", false},
      {"delete\x7F", false},
      {"next line\xC2\x85", false},            // a C1 control
      {"Caf\xE9", false},                       // code page 1252, not UTF-8
      {"\xC0\xAF", false},                     // overlong
      {"\xED\xA0\x80", false},                // a surrogate
      {"\xF4\x90\x80\x80", false},           // beyond U+10FFFF
      {"cut \xE2\x82", false},                 // cut short
      {"\x89PNG\r\n\x1A\n", false},
      {"%PDF-1.4\n1 0 obj\n<<>>\nendobj\n", false},
  };
  const std::string path = folium::test::ScratchFile("memo.txt");
  for (const TCase& c : cases) {
    // Names the bytes in the failure message, since the cases share one path and could not be told
    // apart otherwise.
    SCOPED_TRACE(::testing::PrintToString(c.Bytes));
    folium::test::WriteFile(path, c.Bytes);
    // Accepted files need no look at their lines here; it is enough that loading does not throw.
    if (c.Text) {
      EXPECT_NO_THROW(LoadLines(path));
      continue;
    }
    try {
      LoadLines(path);
      ADD_FAILURE() << "read as text";
    } catch (const folium::samples::ENotText& e) {
      // A different code from the kFileError of a missing file, so a caller can tell unsuitable
      // content from a file that cannot be opened.
      EXPECT_EQ(e.Code(), folium::TErrorCode::kUnsupported) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace proseflow

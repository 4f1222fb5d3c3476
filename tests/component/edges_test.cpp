// Unusual but legal calls at the edges of the API: each either fails with a
// message that says what is wrong, clamps the value to what the library can
// write, or produces a file whose text is all there. Run under the sanitizers,
// the clamped cases show that no arithmetic overflows on the way.

#include <folium/component/folium.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

#include "support/test_support.h"

namespace folium {
namespace {

// A size given in points is stored as a negative height, as the font size case below shows.
TFont Arial(int32_t size = 10) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  return font;
}

// The "-" makes pdftotext write to standard output, which Run captures. A failing exit code is
// reported with that output, and the text is still returned so the caller's own check runs too.
std::string Text(const std::string& path) {
  const test::TRun run = test::Run({"pdftotext", path, "-"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return run.Output;
}

class ApiEdges : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so that text is measured with the test fonts.
  static void SetUpTestSuite() { test::UseTestFonts(); }
};

// A table of cases, each run on a fresh component: build the content, check the values kept,
// generate, then compare the error or the text found in the file. To add a case, give either error
// or text and leave the other null.
TEST_F(ApiEdges, UnusualCallsFailClearlyClampOrKeepTheirContent) {
  struct TCase {
    const char* name;
    // May throw by itself: some calls are refused at once, others fail later, during generation.
    std::function<void(TFolium&)> build;
    // Exactly one of: the start of the error message; text pdftotext finds.
    const char* error;
    const char* text;
    // Checked after building, before generating: the values the setters kept.
    std::function<void(TFolium&)> check;
    // Read when error is set. It comes last so that cases expecting text can leave it out.
    TErrorCode code = TErrorCode::kGeneral;  // the error's kind
  };
  const TFont font = Arial();
  // A word taller than the largest page cannot be placed; measuring it must
  // not overflow on the way to saying so.
  const char* const kNoProgress = "Page layout makes no progress";
  // The builders capture font by reference, so font must stay declared before this list.
  const std::vector<TCase> cases = {
      {"header taller than the page",
       [&](TFolium& f) {
         // At roughly 10 points a line, 120 lines need about 1200 points, more than the 841 of an
         // A4 page.
         for (int k = 0; k < 120; ++k) f.GetDocument().GetHeader()->AddParagraph()->AddText(u"Header line", font);
         f.GetDocument().GetSection(0)->AddText(u"Body", font);
       },
       "The page header and footer leave no room for the body", nullptr, nullptr, TErrorCode::kDoesNotFit},
      {"header and footer together fill the page",
       [&](TFolium& f) {
         // Neither band fills the page alone. Two times 40 lines at roughly 10 points, plus the
         // margins of both bands, use up the 841 points together.
         for (int k = 0; k < 40; ++k) f.GetDocument().GetHeader()->AddParagraph()->AddText(u"Header line", font);
         for (int k = 0; k < 40; ++k) f.GetDocument().GetFooter()->AddParagraph()->AddText(u"Footer line", font);
         f.GetDocument().GetSection(0)->AddText(u"Body", font);
       },
       "The page header and footer leave no room for the body", nullptr, nullptr, TErrorCode::kDoesNotFit},
      {"negative section margins",
       [&](TFolium& f) { f.GetDocument().SetMargins(-40, 10, 10, 10); },
       "Invalid page margins (-40, 10, 10, 10 points)", nullptr, nullptr, TErrorCode::kInvalidArgument},
      {"margins wider than any page",
       [&](TFolium& f) { f.GetDocument().SetMargins(0, 0, INT_MAX, INT_MAX); },
       "Invalid page margins", nullptr, nullptr, TErrorCode::kInvalidArgument},
      {"negative column width",
       [&](TFolium& f) {
         // The table's constructor throws, so AddItem is not entered and the section stays empty.
         // The message counts columns from 0, so -20 is column 1.
         f.GetDocument().GetSection(0)->AddItem(0, 0, std::make_unique<TRenderTable>(std::vector<int32_t>{100, -20}));
       },
       "Invalid column width -20 (column 1)", nullptr, nullptr, TErrorCode::kInvalidArgument},
      {"columns wider than the layout measures",
       [&](TFolium& f) {
         // The sum of the two widths does not fit in 32 bits, although each width does. The
         // constructor alone is under test, so the table is not kept.
         std::make_unique<TRenderTable>(std::vector<int32_t>{INT_MAX, INT_MAX});
         (void)f;
       },
       "Invalid column widths", nullptr, nullptr, TErrorCode::kInvalidArgument},
      {"section index below the header",
       [&](TFolium& f) { f.GetDocument().GetSection(-5); },
       "Cell indexes (0,-4) out of bounds: there is no section -5", nullptr, nullptr, TErrorCode::kInvalidArgument},
      {"text in a table made without columns",
       [&](TFolium& f) {
         TRenderCell* cell = f.GetDocument().GetSection(0);
         // Without columns, the rows of this table have no cells. The text added next looks for
         // cell 0 there and has to fail with a message instead of reading past the end.
         cell->AddItem(0, 0, std::make_unique<TRenderTable>(std::vector<int32_t>{}, cell));
         cell->AddText(u"Lost", font);
       },
       "List index out of bounds (0): no cell 0 in a row of 0 cells", nullptr, nullptr,
       TErrorCode::kInvalidArgument},
      {"page width beyond what PDF allows",
       [&](TFolium& f) {
         // The setter clamps instead of failing. The largest width is 5080 mm, and 5080 * 72 /
         // 25.4 = 14400 points, the 200 inches PDF allows.
         f.GetPageInfo().SetWidth(INT_MAX);
         f.GetDocument().GetSection(0)->AddText(u"Wide page", font);
       },
       nullptr, "Wide page",
       [](TFolium& f) { EXPECT_EQ(MillimetresToPoints(f.GetPageInfo().GetWidth()), 14400); }},
      {"page height beyond what PDF allows",
       [&](TFolium& f) {
         f.GetPageInfo().SetHeight(INT_MAX);
         f.GetDocument().GetSection(0)->AddText(u"Tall page", font);
       },
       nullptr, "Tall page",
       [](TFolium& f) { EXPECT_EQ(MillimetresToPoints(f.GetPageInfo().GetHeight()), 14400); }},
      {"top margin beyond the page",
       [&](TFolium& f) {
         // The setter keeps 297 - 5 - 10 = 282 mm, a value inside the page, so the error comes
         // later, from the layout that finds no room for the body.
         f.GetPageInfo().SetMarginTop(INT_MAX);
         f.GetDocument().GetSection(0)->AddText(u"Body", font);
       },
       "The page header and footer leave no room for the body", nullptr,
       [](TFolium& f) { EXPECT_EQ(f.GetPageInfo().GetMarginTop(), 297 - 5 - 10); }, TErrorCode::kDoesNotFit},
      {"font size beyond the largest",
       [&](TFolium& f) {
         TFont huge = Arial();
         huge.SetSize(INT_MAX);
         f.GetDocument().GetSection(0)->AddText(u"Huge", huge);
         f.GetDocument().GetSection(1)->AddText(u"After the huge word", font);
         // A size becomes a height with the opposite sign, so the largest size ends at the
         // negative limit and INT_MIN at the positive one. Negating INT_MIN would overflow an
         // int32_t, which is why the limit has to be applied first.
         EXPECT_EQ(huge.GetHeight(), -kMaxFontHeight);
         huge.SetSize(INT_MIN);
         EXPECT_EQ(huge.GetHeight(), kMaxFontHeight);
       },
       kNoProgress, nullptr, nullptr, TErrorCode::kDoesNotFit},
      {"font height at the bottom of the range",
       [&](TFolium& f) {
         TFont small = Arial();
         // SetHeight keeps the sign, unlike SetSize, so the bottom of the range clamps to the
         // negative limit.
         small.SetHeight(INT_MIN);
         EXPECT_EQ(small.GetHeight(), -kMaxFontHeight);
         f.GetDocument().GetSection(0)->AddText(u"Big", small);
         f.GetDocument().GetSection(1)->AddText(u"Still here", font);
       },
       kNoProgress, nullptr, nullptr, TErrorCode::kDoesNotFit},
      {"a long word in the largest font",
       [&](TFolium& f) {
         TFont big = Arial();
         big.SetHeight(kMaxFontHeight);
         // A thousand wide letters at the largest height put the strain on the sum of the glyph
         // widths, where the cases above test the height of a single word.
         f.GetDocument().GetSection(0)->AddText(std::u16string(1000, u'W'), big);
         f.GetDocument().GetSection(1)->AddText(u"Next section", font);
       },
       kNoProgress, nullptr, nullptr, TErrorCode::kDoesNotFit},
      {"padding wider than its cell",
       [&](TFolium& f) {
         TRenderCell* cell = f.GetDocument().GetSection(0);
         // 300 + 300 points of padding exceed the 595 points of the section, leaving an internal
         // width of -5. Words may then stand on separate lines, so the case looks for a single
         // word rather than the whole phrase.
         cell->Padding = TRect{300, 0, 300, 0};
         cell->AddText(u"Squeezed", font);
         cell->AddParagraph()->AddText(u"Second paragraph", font);
       },
       nullptr, "paragraph", nullptr},
      {"thousands of empty sections",
       [&](TFolium& f) { f.GetDocument().GetSection(1000)->AddText(u"Last section", font); },
       nullptr, "Last section", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFolium folium;
    // The case's index, taken from its address in the vector, gives each case a file of its own.
    // This needs c to be a reference, not a copy.
    const std::string path = test::ScratchFile(std::string("edge-") + std::to_string(&c - cases.data()) + ".pdf");
    folium.SetFileName(Utf8ToWide(path));
    // Building, checking and generating share one try block, because the expected error may come
    // from a setter or only from the layout.
    try {
      c.build(folium);
      // Has to run before the generation, which consumes the document's content.
      if (c.check) c.check(folium);
      folium.GenerateToFile();
      if (c.error != nullptr) {
        ADD_FAILURE() << "no error; expected " << c.error;
        continue;
      }
    } catch (const EFolium& e) {
      if (c.error == nullptr) {
        ADD_FAILURE() << "unexpected error: " << e.what();
      } else {
        EXPECT_EQ(e.Code(), c.code) << e.what();
        EXPECT_TRUE(std::string_view(e.what()).starts_with(c.error)) << e.what();
      }
      // A case that ended in an error has no file to inspect, so it skips the checks below.
      continue;
    }
    test::ExpectQpdfCheck(path);
    EXPECT_NE(Text(path).find(c.text), std::string::npos) << c.text;
  }
}

// A full device: the message says which file could not be written and why,
// after the text callers may match.
TEST_F(ApiEdges, WriteErrorNamesTheFileAndTheReason) {
  // Linux offers this device, where every write fails as if the disk were full. Elsewhere the test
  // is skipped.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFolium folium;
  folium.GetDocument().GetSection(0)->AddText(u"Text", Arial());
  try {
    TFileStream stream("/dev/full", TFileMode::fmOpenWrite);
    folium.GenerateToStream(stream);
    // Small output may still sit in the stream's buffer, so the write error can surface here
    // rather than in GenerateToStream. The flush therefore stays inside the try block.
    stream.Flush();
    ADD_FAILURE() << "no error";
  } catch (const EFolium& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kFileError) << e.what();
    EXPECT_TRUE(std::string_view(e.what()).starts_with("Stream write error: cannot write \"/dev/full\". ")) << e.what();
  }
}

// Writing through a symbolic link replaces the file it leads to and keeps the
// link, also through a relative link and a chain of two.
TEST_F(ApiEdges, GenerateToFileThroughSymbolicLinkKeepsTheLink) {
  namespace fs = std::filesystem;
  const fs::path dir = test::ScratchDir();
  // Clears what an earlier run left: create_symlink fails when the link already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "real");
  test::WriteFile((dir / "real" / "report.pdf").string(), "old");
  // A relative target is resolved from the directory of the link, not from the working directory,
  // so this leads to real/report.pdf under dir.
  fs::create_symlink("real/report.pdf", dir / "link.pdf");
  // The chain goes from chain.pdf to link.pdf to real/report.pdf. Both passes of the loop
  // therefore write the same file, the second over the result of the first.
  fs::create_symlink(dir / "link.pdf", dir / "chain.pdf");
  for (const char* name : {"link.pdf", "chain.pdf"}) {
    SCOPED_TRACE(name);
    TFolium folium;
    folium.GetDocument().GetSection(0)->AddText(u"Through the link", Arial());
    folium.SetFileName(Utf8ToWide((dir / name).string()));
    folium.GenerateToFile();
    EXPECT_TRUE(fs::is_symlink(dir / name));
    // The real file must remain a file of its own. Moving the new output onto the link's name
    // would leave the old report in place and lose the link.
    EXPECT_FALSE(fs::is_symlink(dir / "real" / "report.pdf"));
    test::ExpectQpdfCheck((dir / "real" / "report.pdf").string());
    EXPECT_NE(Text((dir / name).string()).find("Through the link"), std::string::npos);
  }
  // Nothing else was left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace folium

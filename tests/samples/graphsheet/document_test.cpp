/*
 * Follows the country data from CSV text to finished PDF: reading and checking rows, formatting
 * numbers, locating the data file, and building the document with its table and chart. The data
 * tests call the functions directly, while the document tests build a TFolium, write it to a
 * scratch folder and inspect the result with outside tools and a rendered page. BuildChartDocument
 * uses a temporary chart file along the way, so several tests look at what is left in the folders
 * afterwards. Those tests start from an emptied folder, because a file left by an earlier run
 * would change which path is taken.
 */
#include "graphsheet_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <folium/folium.h>

#include "support/test_support.h"

namespace graphsheet {
namespace {

namespace fs = std::filesystem;
using folium::test::ReadFile;
using folium::test::ScratchDir;
using folium::test::WriteFile;

// The test's scratch folder, emptied of what an earlier run left there.
fs::path EmptyScratchDir() {
  const fs::path dir = ScratchDir();
  // The folder itself stays, so callers can create files in the returned path at once.
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  return dir;
}

// The "-" sends the text to standard output, where Run collects it; -layout keeps the cells of a
// table row together on a line.
std::string PdfText(const std::string& pdf) {
  return folium::test::Run({"pdftotext", "-layout", pdf, "-"}).Output;
}

TEST(GraphsheetData, ReadsTheShippedFileInFileOrder) {
  const auto countries = LoadCountries(fs::path(GRAPHSHEET_DATA_DIR) / kDataFileName);
  ASSERT_EQ(countries.size(), 8u);
  EXPECT_EQ(countries[0].Name, u"China");
  EXPECT_EQ(countries[0].Area, 9596961);
  EXPECT_EQ(countries[0].Population, 1409670000);
  EXPECT_EQ(countries[6].Name, u"Korea, South");
  EXPECT_EQ(countries[7].Name, u"C\u00f4te d'Ivoire");
}

// LibreOffice Calc's CSV export: every text quoted, LF line ends, a line
// break and doubled quotes inside fields, a fourth column.
TEST(GraphsheetData, ReadsLibreOfficeCalcExport) {
  const auto countries = LoadCountries(fs::path(FOLIUM_TEST_SOURCE_DIR) / "samples/graphsheet/libreoffice.csv");
  ASSERT_EQ(countries.size(), 3u);
  EXPECT_EQ(countries[0].Name, u"C\u00f4te d'Ivoire");
  EXPECT_EQ(countries[1].Name, u"Korea, South");
  EXPECT_EQ(countries[1].Population, 51712619);
  EXPECT_EQ(countries[2].Name, u"S\u00e3o Tom\u00e9 and Pr\u00edncipe");
  EXPECT_EQ(countries[2].Area, 964);
}

// Also covers what surrounds the values: the unknown Code column is passed over, the blanks around
// 12 are dropped, the quoted comma stays in the name, and a negative area is accepted.
TEST(GraphsheetData, FindsColumnsByNameWhateverTheirPlaceAndCase) {
  const auto countries = ReadCountries("population,Code,NAME,area\n 12 ,x,\"A, B\",-3\n", "t.csv");
  ASSERT_EQ(countries.size(), 1u);
  EXPECT_EQ(countries[0].Name, u"A, B");
  EXPECT_EQ(countries[0].Area, -3);
  EXPECT_EQ(countries[0].Population, 12);
}

TEST(GraphsheetData, BadRowsAreErrorsNamingTheLine) {
  const struct {
    std::string Text;
    const char* Message;
  } cases[] = {
      {"Name,Area,Population\nA,1,2\nB,3\n", "t.csv, line 3: the row has no \"Population\" value"},
      {"Name,Area,Population\nA,1,2\n\"B\nC\",3x,4\n", "t.csv, line 3: \"Area\" is not a whole number: \"3x\""},
      {"Name,Area,Population\nA,1,\n", "t.csv, line 2: \"Population\" is not a whole number: \"\""},
      {"Name,Area,Population\nA,1.5,2\n", "t.csv, line 2: \"Area\" is not a whole number: \"1.5\""},
      {"Name,Area,Population\nA,1234567890123456789,2\n",
       "t.csv, line 2: \"Area\" is not a whole number: \"1234567890123456789\""},
      {"Name,Area\nA,1\n", "t.csv, line 1: no column \"Population\""},
      {"", "t.csv: the file is empty; its first line must name the columns"},
      {"Name,Area,Population\n\"A,1,2\n", "t.csv, line 2: a quoted field has no closing quote"},
  };
  for (const auto& c : cases) {
    try {
      ReadCountries(c.Text, "t.csv");
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const folium::EFolium& e) {
      EXPECT_EQ(e.Code(), folium::TErrorCode::kMalformedInput) << c.Message;
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// Groups are counted from the right, and the sign is not a digit: -1234 becomes "-1 234", and
// eighteen nines after a minus sign give six full groups with no space behind the sign.
TEST(GraphsheetData, GroupsDigitsByThrees) {
  const struct {
    int64_t Value;
    const char16_t* Text;
  } cases[] = {{0, u"0"},           {7, u"7"},
               {999, u"999"},       {1000, u"1 000"},
               {9596961, u"9 596 961"}, {1234567890, u"1 234 567 890"},
               {-1234, u"-1 234"},  {-999999999999999999, u"-999 999 999 999 999 999"}};
  for (const auto& c : cases) EXPECT_EQ(GroupDigits(c.Value), c.Text) << c.Value;
}

TEST(GraphsheetData, SearchesTheProgramFolderAndFourAbove) {
  const fs::path root = EmptyScratchDir();
  // Going up from bin, folder 5 is one level away, 4 is two, 3 is three, 2 is four and 1 is five.
  const fs::path program = root / "1" / "2" / "3" / "4" / "5" / "bin";
  fs::create_directories(program);
  EXPECT_TRUE(FindDataFolder(program, kDataFileName).empty());
  // Five levels up is too far.
  WriteFile((root / "1" / kDataFileName).string(), "Name,Area,Population\n");
  EXPECT_TRUE(FindDataFolder(program, kDataFileName).empty());
  // Four levels up and the grandparent are found, the nearest first.
  WriteFile((root / "1" / "2" / kDataFileName).string(), "Name,Area,Population\n");
  // The file in folder 1 is still there. Files are added from the farthest place to the nearest
  // and none is removed, so each later check also shows that a nearer file wins over those above
  // it.
  EXPECT_EQ(FindDataFolder(program, kDataFileName), root / "1" / "2");
  WriteFile((root / "1" / "2" / "3" / "4" / kDataFileName).string(), "Name,Area,Population\n");
  EXPECT_EQ(FindDataFolder(program, kDataFileName), root / "1" / "2" / "3" / "4");
  WriteFile((program / kDataFileName).string(), "Name,Area,Population\n");
  EXPECT_EQ(FindDataFolder(program, kDataFileName), program);
  // FindDataFolder gives the folder, FindDataFile the path of the file in it.
  EXPECT_EQ(FindDataFile(program), program / kDataFileName);
}

TEST(GraphsheetData, FallsBackToTheInstalledData) {
  const fs::path prefix = EmptyScratchDir();
  const fs::path share = prefix / "share" / "folium" / "samples" / "graphsheet";
  fs::create_directories(prefix / "bin");
  fs::create_directories(share);
  // The share folder exists by now but is empty, so the folder alone must not count as a find.
  EXPECT_TRUE(FindDataFile(prefix / "bin").empty());
  WriteFile((share / kDataFileName).string(), "Name,Area,Population\n");
  EXPECT_EQ(FindDataFile(prefix / "bin"), share / kDataFileName);
}

class GraphsheetDocument : public ::testing::Test {
 protected:
  void SetUp() override { folium::test::UseTestFonts(); }

  // Generates the document of countries with a scratch folder as the
  // program's; returns the PDF's path.
  std::string Generate(const std::vector<TCountry>& countries) {
    // Emptying the folder also makes sure that the chart's file name is free; if it were taken,
    // the chart would go elsewhere and the check that it is gone would prove nothing.
    FProgram = EmptyScratchDir();
    const std::string out = (fs::path(FProgram) / "chart.pdf").string();
    folium::TFolium pdf;
    BuildChartDocument(countries, FProgram, pdf);
    pdf.SetFileName(folium::Utf8ToWide(out));
    pdf.GenerateToFile();
    folium::test::ExpectQpdfCheck(out);
    return out;
  }

  // Set by Generate and kept here, so that a test can look into the folder after the document is
  // written.
  fs::path FProgram;
};

TEST_F(GraphsheetDocument, TableAndChartSideBySide) {
  const std::string pdf = Generate(LoadCountries(fs::path(GRAPHSHEET_DATA_DIR) / kDataFileName));
  const std::string text = PdfText(pdf);
  for (const char* expected : {"Folium Suite Chart Demo", "Name", "Area", "Population", "China", "9 596 961",
                               "1 409 670 000", "Bar Chart", "10 000 000", "Korea, South"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The chart file is gone again.
  EXPECT_FALSE(fs::exists(FProgram / kChartFileName));
  // The chart is drawn, not pasted: no image object anywhere in the file.
  const std::string normal = folium::test::QpdfNormalForm(pdf);
  EXPECT_EQ(normal.find("/Subtype /Image"), std::string::npos);
  // The title row is light blue and the second data row grey.
  const folium::test::TRaster page = folium::test::RenderPage(pdf, 1, 72);
  // Near's result is added as 0 or 1, so the sums are heights in pixels along one vertical line
  // through the table. More than 16 grey pixels over four grey rows means an average above 4 for a
  // row.
  int blue = 0, grey = 0;
  for (int y = 0; y < page.Height / 2; ++y) {
    blue += folium::test::Near(page.Pixel(60, y), 0xA6CAF0, 2);
    grey += folium::test::Near(page.Pixel(60, y), 0xE0E0E0, 2);
  }
  EXPECT_GT(blue, 8);
  EXPECT_GT(grey, 16);  // rows 2, 4, 6 and 8
}

TEST_F(GraphsheetDocument, ALongTableContinuesOverPagesInFileOrder) {
  std::vector<TCountry> countries;
  // Counting from 1000 gives all names four digits, so no name is the beginning of another and a
  // search cannot stop at the wrong row.
  for (int i = 0; i < 300; ++i)
    countries.push_back({folium::Utf8ToWide("Land " + std::to_string(1000 + i)), 1000 + i, 5000000 + i});
  const std::string pdf = Generate(countries);
  const std::string text = PdfText(pdf);
  size_t at = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Land " + std::to_string(1000 + i);
    // Searching on from the previous hit is what checks the order: a name printed too early lies
    // before that point and is not found.
    const size_t found = text.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << " missing or out of order";
    at = found;
  }
  // 300 rows of about 12 points need more than three pages (pdftotext ends each with a form feed).
  int pages = 0;
  // The next search starts one past the hit, or it would find the same form feed forever.
  for (size_t p = text.find('\f'); p != std::string::npos; p = text.find('\f', p + 1)) ++pages;
  EXPECT_GE(pages, 3);
}

TEST_F(GraphsheetDocument, WithoutAProgramFolderTheChartGoesToAFolderOfItsOwn) {
  // The temporary folder is a scratch folder here, to see what is left in it.
  const fs::path temp = EmptyScratchDir() / "tmp";
  fs::create_directories(temp);
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", temp.c_str(), 1);
  folium::TFolium pdf;
  // The empty path stands for no program folder.
  BuildChartDocument({{u"A", 5, 6}}, {}, pdf);
  // A variable that was unset must be unset again, since an empty TMPDIR is not the same as none.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  // Checked before the PDF is generated: the chart file and its folder must be gone as soon as
  // BuildChartDocument returns, so the document has to hold the chart itself by then.
  EXPECT_TRUE(fs::is_empty(temp));
  // Written beside the temporary folder, not in it.
  const std::string out = (temp.parent_path() / "own-folder.pdf").string();
  pdf.SetFileName(folium::Utf8ToWide(out));
  pdf.GenerateToFile();
  EXPECT_NE(PdfText(out).find("Bar Chart"), std::string::npos);
}

TEST_F(GraphsheetDocument, ATempEmfAlreadyThereIsLeftAlone) {
  // Another run's file, or the user's: the chart goes elsewhere.
  const fs::path program = EmptyScratchDir();
  WriteFile((program / kChartFileName).string(), "not ours");
  folium::TFolium pdf;
  BuildChartDocument({{u"A", 5, 6}}, program, pdf);
  // The unchanged content shows that the file was neither overwritten nor removed in the clean-up.
  EXPECT_EQ(ReadFile((program / kChartFileName).string()), "not ours");
  const std::string out = (program / "beside.pdf").string();
  pdf.SetFileName(folium::Utf8ToWide(out));
  pdf.GenerateToFile();
  EXPECT_NE(PdfText(out).find("Bar Chart"), std::string::npos);
}

// With no countries there is no largest value to scale the bars by, and the document must still
// come out whole.
TEST_F(GraphsheetDocument, AnEmptyTableStillHasItsTitleRowAndChart) {
  const std::string pdf = Generate({});
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Population"), std::string::npos);
  EXPECT_NE(text.find("Bar Chart"), std::string::npos);
}

}  // namespace
}  // namespace graphsheet

#include "graphsheet_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include <folium/folium.h>

#include "csv_reader.h"

using namespace folium;

namespace graphsheet {

namespace {

// Files larger than this are not data tables a sample should read whole.
constexpr std::uintmax_t kMaxDataFileSize = 64u << 20;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Numbers of more digits than this are refused: the chart's axis must stay
// within 64 bits.
constexpr int kMaxDigits = 18;

// A whole number of at most kMaxDigits digits, spaces around it allowed;
// false for anything else.
bool ParseWholeNumber(std::string_view text, int64_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > kMaxDigits) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

// A field as an error message quotes it: at most 40 bytes.
std::string Shortened(const std::string& field) {
  return field.size() <= 40 ? field : field.substr(0, 37) + "...";
}

// Where the chart is saved for the document: temp.emf in the program's folder
// when that is writable and holds no such file yet (it would be another run's,
// or the user's), else in a folder of our own under the temporary folder (a
// fixed name straight in a folder everyone writes to could be taken over by
// another user). The file is created here, so that no other run can take it,
// and removed with the folder made for it when this goes.
class TChartFile {
 public:
  explicit TChartFile(const std::filesystem::path& programFolder) {
    namespace fs = std::filesystem;
    if (!programFolder.empty() && access(programFolder.c_str(), W_OK) == 0) {
      FPath = programFolder / kChartFileName;
      const int fd = open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        close(fd);
        return;
      }
    }
    std::string pattern = (fs::temp_directory_path() / "graphsheet-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw EFolium(TErrorCode::kFileError, "Cannot create a folder for " + std::string(kChartFileName));
    FOwnFolder = pattern;
    FPath = FOwnFolder / kChartFileName;
  }
  TChartFile(const TChartFile&) = delete;
  TChartFile& operator=(const TChartFile&) = delete;
  ~TChartFile() {
    std::error_code ignored;
    std::filesystem::remove(FPath, ignored);
    if (!FOwnFolder.empty()) std::filesystem::remove(FOwnFolder, ignored);
  }
  std::string Path() const { return FPath.string(); }

 private:
  std::filesystem::path FPath;
  std::filesystem::path FOwnFolder;
};

}  // namespace

std::vector<TCountry> ReadCountries(std::string_view text, const std::string& fileName) {
  std::vector<TCsvRecord> records;
  try {
    records = ReadCsv(text);
  } catch (const ECsvError& e) {
    throw EFolium(e.Code(), fileName + ", " + e.what());
  }
  if (records.empty())
    throw EFolium(TErrorCode::kMalformedInput, fileName + ": the file is empty; its first line must name the columns");
  // The header names the columns.
  const char* const names[3] = {"Name", "Area", "Population"};
  size_t column[3];
  for (int k = 0; k < 3; ++k) {
    const auto& header = records[0].Fields;
    const auto found = std::find_if(header.begin(), header.end(),
                                    [&](const std::string& h) { return Lower(h) == Lower(names[k]); });
    if (found == header.end())
      throw EFolium(TErrorCode::kMalformedInput,
                    fileName + ", line " + std::to_string(records[0].Line) + ": no column \"" + names[k] + "\"");
    column[k] = size_t(found - header.begin());
  }
  std::vector<TCountry> countries;
  for (size_t i = 1; i < records.size(); ++i) {
    const TCsvRecord& row = records[i];
    const std::string where = fileName + ", line " + std::to_string(row.Line) + ": ";
    for (int k = 0; k < 3; ++k)
      if (column[k] >= row.Fields.size())
        throw EFolium(TErrorCode::kMalformedInput, where + "the row has no \"" + names[k] + "\" value");
    TCountry country;
    country.Name = Utf8ToWide(row.Fields[column[0]]);
    int64_t* numbers[2] = {&country.Area, &country.Population};
    for (int k = 1; k < 3; ++k)
      if (!ParseWholeNumber(row.Fields[column[k]], *numbers[k - 1]))
        throw EFolium(TErrorCode::kMalformedInput, where + "\"" + names[k] + "\" is not a whole number: \"" +
                                                       Shortened(row.Fields[column[k]]) + "\"");
    countries.push_back(std::move(country));
  }
  return countries;
}

std::vector<TCountry> LoadCountries(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) throw EFolium(TErrorCode::kFileError, "Cannot read \"" + file.string() + "\"");
  if (size > kMaxDataFileSize)
    throw EFolium(TErrorCode::kLimitExceeded, "\"" + file.string() + "\" is too large for a data table");
  std::string bytes(size_t(size), '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  if (!in) throw EFolium(TErrorCode::kFileError, "Cannot read \"" + file.string() + "\"");
  return ReadCountries(bytes, file.filename().string());
}

std::filesystem::path FindDataFolder(const std::filesystem::path& programFolder, const std::string& fileName) {
  std::filesystem::path folder = programFolder;
  for (int i = 0; i < 5; ++i) {
    if (folder.empty() || folder == folder.root_path()) break;
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / fileName, error)) return folder;
    folder = folder.parent_path();
  }
  return {};
}

std::filesystem::path FindDataFile(const std::filesystem::path& programFolder) {
  const std::filesystem::path folder = FindDataFolder(programFolder, kDataFileName);
  if (!folder.empty()) return folder / kDataFileName;
  const std::filesystem::path installed =
      programFolder.parent_path() / "share" / "folium" / "samples" / "graphsheet" / kDataFileName;
  std::error_code error;
  if (std::filesystem::is_regular_file(installed, error)) return installed;
  return {};
}

std::u16string GroupDigits(int64_t value) {
  const std::string digits = value < 0 ? std::to_string(0 - uint64_t(value)) : std::to_string(value);
  std::u16string text = value < 0 ? u"-" : u"";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += u' ';
    text += char16_t(digits[i]);
  }
  return text;
}

void BuildChartDocument(const std::vector<TCountry>& countries, const std::filesystem::path& programFolder,
                        TFolium& pdf) {
  // The component's settings: A4 with margins of 5 mm, no protection.
  TFoliumPageInfo page;
  page.SetSize(psA4);
  page.SetMarginLeft(5);
  page.SetMarginTop(5);
  page.SetMarginRight(5);
  page.SetMarginBottom(5);
  pdf.SetPageInfo(page);
  pdf.SetSecurity(secDisabled);
  pdf.SetSecurityOptions({});

  // 1. The fonts. The header's family is not installed: the registry falls
  // back to its default family.
  TFont docHeaderFont, tableHeaderFont, textFont, stripTextFont;
  docHeaderFont.SetName(u"Times Now Roman");
  docHeaderFont.SetSize(14);
  docHeaderFont.SetColor(clNavy);
  tableHeaderFont.SetName(u"Segoe UI");
  tableHeaderFont.SetSize(10);
  textFont.SetName(u"Times New Roman");
  textFont.SetSize(8);
  stripTextFont.Assign(textFont);
  stripTextFont.SetColor(clNavy);

  // 3. Room on the left of the page.
  TFoliumDocument& document = pdf.GetDocument();
  document.MainTable()->Padding.Left = 28;

  // 4. The page header: the centred title and two empty lines.
  document.GetHeader()->AddText(u"Folium Suite Chart Demo\n\n", docHeaderFont, rtaCenter);

  // 5. A borderless table of two equal columns: data on the left, chart on the right.
  TRenderCell* section = document.GetSection(0);
  const int32_t width = section->InternalWidth();
  auto outer = std::make_unique<TRenderTable>(std::vector<int32_t>{width / 2, width / 2});
  TRenderTable* outerTable = outer.get();
  section->AddItem(0, 0, std::move(outer));
  outerTable->Border = -1;
  outerTable->AddRow();

  // 6. The data table and its light blue title row.
  const int32_t w = outerTable->GetCells(0, 0)->InternalWidth();
  auto data = std::make_unique<TRenderTable>(std::vector<int32_t>{(w - 1) / 2, w / 4, w / 4});
  data->Padding = TRect{2, 2, 2, 2};
  data->AddRow()->BgColor = 0xF0CAA6;
  data->GetCells(0, 0)->AddText(u"Name", tableHeaderFont, rtaCenter);
  data->GetCells(1, 0)->AddText(u"Area", tableHeaderFont, rtaCenter);
  data->GetCells(2, 0)->AddText(u"Population", tableHeaderFont, rtaCenter);

  // 7. One row per country in file order; every second row grey with navy text.
  for (size_t i = 0; i < countries.size(); ++i) {
    TRenderRow* row = data->AddRow();
    const bool odd = i % 2 == 1;
    if (odd) row->BgColor = 0xE0E0E0;
    const TFont& font = odd ? stripTextFont : textFont;
    const int32_t y = int32_t(i) + 1;
    data->GetCells(0, y)->AddText(countries[i].Name, font, rtaLeft);
    data->GetCells(1, y)->AddText(GroupDigits(countries[i].Area), font, rtaRight);
    data->GetCells(2, y)->AddText(GroupDigits(countries[i].Population), font, rtaRight);
  }

  // 8. The data table goes into the left cell.
  outerTable->GetCells(0, 0)->AddItem(0, 0, std::move(data));

  // 9. The chart is saved as an enhanced metafile, loaded back as a picture
  // and placed as vector graphics (no raster flag) across the right cell.
  TChartFile chartFile(programFolder);
  {
    TMetafile chart;
    DrawBarChart(chart, countries);
    chart.SaveToFile(chartFile.Path());
  }
  TPicture picture;
  picture.LoadFromFile(chartFile.Path());
  TRenderCell* chartCell = outerTable->GetCells(1, 0);
  chartCell->AddItem(0, 0, std::make_unique<TRenderImage>(chartCell->InternalWidth(), *picture.GetGraphic(), false));
}

}  // namespace graphsheet

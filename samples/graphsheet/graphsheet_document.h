#pragma once
// graphsheet's document: a table of countries read from a CSV file beside a
// bar chart of their areas, drawn as a metafile so that it reaches the PDF as
// vector graphics. Nothing here depends on a window toolkit.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folium {
class TFolium;
class TMetafile;
}  // namespace folium

namespace graphsheet {

// The data file the program looks for.
inline constexpr const char* kDataFileName = "country.csv";
// The chart, as saved for the document.
inline constexpr const char* kChartFileName = "temp.emf";

struct TCountry {
  std::u16string Name;
  int64_t Area = 0;
  int64_t Population = 0;
};

// The rows of a CSV file whose first line names the columns; "Name", "Area"
// and "Population" are used (their case does not matter), in file order. A row
// without one of them, or whose number is not a whole number, throws
// folium::EFolium naming fileName and the line.
std::vector<TCountry> ReadCountries(std::string_view text, const std::string& fileName);
// The same from a file; a file that cannot be read throws folium::EFolium.
std::vector<TCountry> LoadCountries(const std::filesystem::path& file);

// The folder holding fileName: the program's own folder, else one of its
// four nearest ancestors (the root itself is not searched); empty when none
// holds it.
std::filesystem::path FindDataFolder(const std::filesystem::path& programFolder, const std::string& fileName);

// The data file: found by FindDataFolder, else where an installation puts it
// (../share/folium/samples/graphsheet beside the program's folder); empty
// when neither holds it.
std::filesystem::path FindDataFile(const std::filesystem::path& programFolder);

// Digits grouped by threes with spaces: 9596961 gives "9 596 961".
std::u16string GroupDigits(int64_t value);

// The chart's size in pixels, as the window shows it.
inline constexpr int kChartWidth = 345;
inline constexpr int kChartHeight = 340;
// Draws the bar chart of the countries' areas into chart.
void DrawBarChart(folium::TMetafile& chart, const std::vector<TCountry>& countries);

// Fills pdf with the document: the page header, the data table and the chart
// side by side. The chart is saved as temp.emf in the program's folder when
// that is writable and has no temp.emf yet, else in a private folder under
// the temporary folder; it is loaded back as a picture, placed as vector
// graphics, and removed again.
void BuildChartDocument(const std::vector<TCountry>& countries, const std::filesystem::path& programFolder,
                        folium::TFolium& pdf);

}  // namespace graphsheet

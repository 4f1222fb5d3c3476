// graphsheet: a table of countries and a bar chart of their areas, side by
// side in a PDF.
//
//   graphsheet                          the window
//   graphsheet --output OUT.pdf [--open] [--data FILE.csv]
//   graphsheet --screenshot OUT.png [--data FILE.csv]
//
// Without --data the program reads country.csv from its own folder or one of
// the four above it, else from the installed samples' data.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include <folium/folium.h>

#include "graphsheet_document.h"
#include "main_window.h"
#include "sample_command_line.h"
#include "sample_desktop.h"

namespace {

const char kUsage[] =
    "usage: graphsheet [--data FILE.csv]\n"
    "       graphsheet --output OUT.pdf [--open] [--data FILE.csv]\n"
    "       graphsheet --screenshot OUT.png [--data FILE.csv]\n"
    "\n"
    "Without --output or --screenshot the window opens.\n"
    "  --output OUT.pdf      write the PDF without a window\n"
    "  --open                open the written PDF on the desktop\n"
    "  --data FILE.csv       read the countries from FILE.csv (columns Name, Area, Population)\n"
    "                        instead of country.csv\n"
    "  --screenshot OUT.png  save a picture of the window with its data and exit\n";

constexpr char kProgram[] = "graphsheet";

// Writes the PDF of the countries in dataFile, or in the country.csv found
// from the program's folder when it is empty.
void Generate(const std::string& out, const std::filesystem::path& dataFile) {
  using namespace graphsheet;
  const std::filesystem::path folder = ProgramFolder();
  std::filesystem::path file = dataFile;
  if (file.empty()) file = FindDataFile(folder);
  if (file.empty() || !std::filesystem::is_regular_file(file))
    throw folium::EFolium(folium::TErrorCode::kFileError,
                          std::string("File \"") + (file.empty() ? kDataFileName : file.string()) + "\" not found.");
  const std::vector<TCountry> countries = LoadCountries(file);
  folium::TFolium pdf;
  BuildChartDocument(countries, folder, pdf);
  pdf.SetFileName(folium::Utf8ToWide(out));
  pdf.GenerateToFile();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace folium::samples;
  TRunOptions run;
  std::string data;
  TCommandLine commandLine(kProgram, kUsage);
  commandLine.Run(run).Value("--data", data);
  if (const std::optional<int> stop = commandLine.Parse(argc, argv)) return *stop;

  if (!run.Output.empty()) return WriteOutput(kProgram, argc, argv, run, [&] { Generate(run.Output, data); });

  if (!run.Screenshot.empty()) UseOffscreenPlatform();
  QApplication app(argc, argv);
  // A screenshot pictures the start-up content, errors included.
  graphsheet::TMainForm window(data);
  return ShowOrPicture(kProgram, app, window, window.Desktop, run.Screenshot);
}

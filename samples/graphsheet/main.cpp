// graphsheet: a table of countries and a bar chart of their areas, side by
// side in a PDF.
//
//   graphsheet                          the window
//   graphsheet --output OUT.pdf [--open] [--data FILE.csv]
//   graphsheet --screenshot OUT.png [--data FILE.csv]
//
// Without --data the program reads country.csv from its own folder or one of
// the four above it, else from the installed samples' data.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <folium/folium.h>

#include "graphsheet_document.h"
#include "main_window.h"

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

int Generate(const std::string& out, const std::filesystem::path& dataFile, bool open) {
  using namespace graphsheet;
  const std::filesystem::path folder = ProgramFolder();
  std::filesystem::path file = dataFile;
  if (file.empty()) file = FindDataFile(folder);
  if (file.empty() || !std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "graphsheet: File \"%s\" not found.\n", file.empty() ? kDataFileName : file.c_str());
    return 1;
  }
  try {
    const std::vector<TCountry> countries = LoadCountries(file);
    folium::TFolium pdf;
    BuildChartDocument(countries, folder, pdf);
    pdf.SetFileName(folium::Utf8ToWide(out));
    pdf.GenerateToFile();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "graphsheet: %s\n", e.what());
    return 1;
  }
  if (open) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(out)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, screenshot, data;
  bool open = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--output" && hasValue) {
      output = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      screenshot = argv[++i];
    } else if (arg == "--data" && hasValue) {
      data = argv[++i];
    } else if (arg == "--open") {
      open = true;
    } else {
      std::fprintf(stderr, "graphsheet: unexpected argument \"%s\"\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if ((!output.empty() && !screenshot.empty()) || (open && output.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  if (!output.empty() && !open) {
    // No window: a core application is enough to know the program's folder.
    QCoreApplication app(argc, argv);
    return Generate(output, data, false);
  }
  QApplication app(argc, argv);
  if (!output.empty()) return Generate(output, data, open);

  graphsheet::TMainForm window(data);
  if (screenshot.empty()) {
    window.show();
    return app.exec();
  }
  // The start-up content is shown, pictured and the program ends; problems go
  // to standard error rather than into a box nobody would close.
  bool failed = false;
  window.ShowError = [&](const QString& message) {
    std::fprintf(stderr, "graphsheet: %s\n", message.toLocal8Bit().constData());
    failed = true;
  };
  window.show();
  QTimer::singleShot(0, [&] {
    if (!window.grab().save(QString::fromStdString(screenshot), "PNG")) {
      std::fprintf(stderr, "graphsheet: cannot write \"%s\"\n", screenshot.c_str());
      failed = true;
    }
    app.quit();
  });
  app.exec();
  return failed ? 1 : 0;
}

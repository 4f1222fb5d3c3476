// invoicer: an invoice of nested tables written as PDF.
//
//   invoicer                           the window
//   invoicer --output OUT.pdf [--open] [--items N]
//   invoicer --screenshot OUT.png [--items N]
//
// --items repeats the ten sample items to N rows (0 to 10000), so that a long
// list can be seen continuing over pages under a repeated header row.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <QApplication>

#include <folium/folium.h>

#include "invoicer_document.h"
#include "main_window.h"
#include "sample_desktop.h"

namespace {

constexpr char kProgram[] = "invoicer";

constexpr char kUsage[] =
    "usage: invoicer [--items N]\n"
    "       invoicer --output OUT.pdf [--open] [--items N]\n"
    "       invoicer --screenshot OUT.png [--items N]\n"
    "Without --output or --screenshot the window opens. --items repeats the ten\n"
    "sample items to N rows (0 to 10000).\n";

constexpr size_t kMaxItems = 10000;

struct TOptions {
  std::string Output, Screenshot;
  size_t Items = 10;
  bool Open = false;
};

// False when the command line is not understood.
bool Parse(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--open") {
      options.Open = true;
      continue;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
    const std::string value = argv[++i];
    if (arg == "--output") {
      options.Output = value;
    } else if (arg == "--screenshot") {
      options.Screenshot = value;
    } else if (arg == "--items") {
      const char* end = value.data() + value.size();
      const auto [stop, error] = std::from_chars(value.data(), end, options.Items);
      if (error != std::errc() || stop != end || options.Items > kMaxItems) return false;
    } else {
      return false;
    }
  }
  if (!options.Output.empty() && !options.Screenshot.empty()) return false;
  return !options.Open || !options.Output.empty();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  TOptions options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  if (!options.Output.empty()) {
    try {
      folium::TFolium pdf;
      invoicer::BuildInvoice(invoicer::SampleInvoice(options.Items), pdf);
      pdf.SetFileName(folium::Utf8ToWide(options.Output));
      pdf.GenerateToFile();
    } catch (const std::exception& e) {
      return folium::samples::Fail(kProgram, e.what());
    }
    return options.Open ? folium::samples::OpenOnDesktop(kProgram, argc, argv, options.Output) : 0;
  }

  QApplication app(argc, argv);
  invoicer::TMainForm form(invoicer::SampleInvoice(options.Items).Items);
  if (!options.Screenshot.empty()) return folium::samples::SaveScreenshot(kProgram, form, options.Screenshot);
  return folium::samples::RunWindow(app, form);
}

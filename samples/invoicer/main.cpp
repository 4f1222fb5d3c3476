// invoicer: an invoice of nested tables written as PDF.
//
//   invoicer                           the window
//   invoicer --output OUT.pdf [--open] [--items N]
//   invoicer --screenshot OUT.png [--items N]
//
// --items repeats the ten sample items to N rows (0 to 10000), so that a long
// list can be seen continuing over pages under a repeated header row.

#include <optional>
#include <string>

#include <QApplication>

#include <folium/folium.h>

#include "invoicer_document.h"
#include "main_window.h"
#include "sample_command_line.h"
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

}  // namespace

int main(int argc, char** argv) {
  using namespace folium::samples;
  TRunOptions run;
  size_t items = 10;
  TCommandLine commandLine(kProgram, kUsage);
  commandLine.Run(run).Number("--items", items, kMaxItems);
  if (const std::optional<int> stop = commandLine.Parse(argc, argv)) return *stop;

  if (!run.Output.empty())
    return WriteOutput(kProgram, argc, argv, run, [&] {
      folium::TFolium pdf;
      invoicer::BuildInvoice(invoicer::SampleInvoice(items), pdf);
      pdf.SetFileName(folium::Utf8ToWide(run.Output));
      pdf.GenerateToFile();
    });

  if (!run.Screenshot.empty()) UseOffscreenPlatform();
  QApplication app(argc, argv);
  invoicer::TMainForm form(invoicer::SampleInvoice(items).Items);
  return ShowOrPicture(kProgram, app, form, form.Desktop, run.Screenshot);
}

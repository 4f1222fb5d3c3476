// invoicer: an invoice of nested tables written as PDF.
//
//   invoicer                           the window
//   invoicer --output OUT.pdf [--open] [--items N]
//   invoicer --screenshot OUT.png [--items N]
//   invoicer --factur-x --output OUT.pdf [--xml OUT.xml] [--items N]
//   invoicer --xml OUT.xml [--items N]
//
// --items repeats the ten sample items to N rows (0 to 10000), so that a long
// list can be seen continuing over pages under a repeated header row.
// --factur-x writes the invoice as an e-invoice: a PDF/A-3b document with its
// EN 16931 Cross Industry Invoice attached as factur-x.xml; --xml writes that
// XML on its own.

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <QApplication>

#include <folium/folium.h>

#include "factur_x.h"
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
    "       invoicer --factur-x --output OUT.pdf [--xml OUT.xml] [--items N]\n"
    "       invoicer --xml OUT.xml [--items N]\n"
    "Without --output, --screenshot or --xml the window opens. --items repeats the\n"
    "ten sample items to N rows (0 to 10000). --factur-x writes a Factur-X\n"
    "e-invoice (PDF/A-3b with the EN 16931 XML attached); --xml writes the XML.\n";

constexpr size_t kMaxItems = 10000;

}  // namespace

int main(int argc, char** argv) {
  using namespace folium::samples;
  TRunOptions run;
  size_t items = 10;
  bool facturX = false;
  std::string xml;
  TCommandLine commandLine(kProgram, kUsage);
  commandLine.Run(run).Number("--items", items, kMaxItems).Flag("--factur-x", facturX).Value("--xml", xml);
  commandLine.Needs("--factur-x", "--output").Exclusive({"--xml", "--screenshot"});
  if (const std::optional<int> stop = commandLine.Parse(argc, argv)) return *stop;

  const bool eInvoice = facturX || !xml.empty();
  const invoicer::TInvoice invoice = eInvoice ? invoicer::SampleEInvoice(items) : invoicer::SampleInvoice(items);
  const auto writeXml = [&] {
    std::ofstream out(xml, std::ios::binary);
    out << invoicer::FacturXXml(invoice);
    if (!out.flush()) throw std::runtime_error("cannot write " + xml);
  };
  if (!run.Output.empty())
    return WriteOutput(kProgram, argc, argv, run, [&] {
      folium::TFolium pdf;
      invoicer::BuildInvoice(invoice, pdf);
      if (facturX) invoicer::MakeFacturX(invoice, pdf);
      pdf.SetFileName(folium::Utf8ToWide(run.Output));
      pdf.GenerateToFile();
      if (!xml.empty()) writeXml();
    });
  if (!xml.empty()) {
    try {
      writeXml();
    } catch (const std::exception& e) {
      return Fail(kProgram, e.what());
    }
    return 0;
  }

  if (!run.Screenshot.empty()) UseOffscreenPlatform();
  QApplication app(argc, argv);
  invoicer::TMainForm form(invoicer::SampleInvoice(items).Items);
  return ShowOrPicture(kProgram, app, form, form.Desktop, run.Screenshot);
}

// proseflow: a memo turned into a PDF with a page header, a linked table of
// contents and bookmarks.
//
//   proseflow                          the window
//   proseflow --output OUT.pdf [--open] [--input MEMO.txt]
//   proseflow --screenshot OUT.png [--input MEMO.txt]
//
// Without --input the memo is "lines.rtf", a plain text file that ships next to
// the program (or in ../share/folium/samples/proseflow).

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <folium/folium.h>

#include "main_window.h"
#include "proseflow_document.h"
#include "sample_command_line.h"
#include "sample_desktop.h"
#include "sample_text.h"

namespace {

constexpr char kProgram[] = "proseflow";

constexpr char kUsage[] =
    "usage: proseflow [--input MEMO.txt]\n"
    "       proseflow --output OUT.pdf [--open] [--input MEMO.txt]\n"
    "       proseflow --screenshot OUT.png [--input MEMO.txt]\n"
    "Without --output or --screenshot the window opens. The memo is plain text,\n"
    "paragraphs separated by blank lines; by default the \"lines.rtf\" shipped with\n"
    "the program.\n";

// The memo the program ships with: next to the executable, else in the
// installed data folder.
std::string DefaultMemo() {
  const QDir here(QCoreApplication::applicationDirPath());
  const QString beside = here.filePath(proseflow::kDefaultMemo);
  const QString installed = here.filePath(QString("../share/folium/samples/proseflow/") + proseflow::kDefaultMemo);
  return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside.toStdString()
                                                                    : QDir::cleanPath(installed).toStdString();
}

std::string MemoFile(const std::string& input) { return input.empty() ? DefaultMemo() : input; }

}  // namespace

int main(int argc, char** argv) {
  using namespace folium::samples;
  TRunOptions run;
  std::string input;
  TCommandLine commandLine(kProgram, kUsage);
  commandLine.Run(run).Value("--input", input);
  if (const std::optional<int> stop = commandLine.Parse(argc, argv)) return *stop;

  if (!run.Output.empty())
    return WriteOutput(kProgram, argc, argv, run, [&] {
      folium::TFolium pdf;
      proseflow::BuildMemo(proseflow::LoadLines(MemoFile(input)), pdf);
      pdf.SetFileName(folium::Utf8ToWide(run.Output));
      pdf.GenerateToFile();
    });

  if (!run.Screenshot.empty()) UseOffscreenPlatform();
  QApplication app(argc, argv);
  std::vector<std::u16string> lines;
  try {
    lines = proseflow::LoadLines(MemoFile(input));
  } catch (const std::exception& e) {
    if (run.Screenshot.empty())
      QMessageBox::critical(nullptr, QString::fromStdU16String(proseflow::kTitle), QString::fromUtf8(e.what()));
    return Fail(kProgram, e.what(), dynamic_cast<const ENotText*>(&e) ? 2 : 1);
  }
  proseflow::TMainForm form(lines);
  return ShowOrPicture(kProgram, app, form, form.Desktop, run.Screenshot);
}

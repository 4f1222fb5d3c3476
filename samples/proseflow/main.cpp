// proseflow: a memo turned into a PDF with a page header, a linked table of
// contents and bookmarks.
//
//   proseflow                          the window
//   proseflow --output OUT.pdf [--open] [--input MEMO.txt]
//   proseflow --screenshot OUT.png [--input MEMO.txt]
//
// Without --input the memo is "lines.rtf", a plain text file that ships next to
// the program (or in ../share/folium/samples/proseflow).

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <folium/folium.h>

#include "main_window.h"
#include "proseflow_document.h"
#include "sample_desktop.h"

namespace {

constexpr char kProgram[] = "proseflow";

constexpr char kUsage[] =
    "usage: proseflow [--input MEMO.txt]\n"
    "       proseflow --output OUT.pdf [--open] [--input MEMO.txt]\n"
    "       proseflow --screenshot OUT.png [--input MEMO.txt]\n"
    "Without --output or --screenshot the window opens. The memo is plain text,\n"
    "paragraphs separated by blank lines; by default the \"lines.rtf\" shipped with\n"
    "the program.\n";

struct TOptions {
  std::string Output, Screenshot, Input;
  bool Open = false;
};

// False when the command line is not understood.
bool Parse(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = arg == "--output" ? &options.Output
                         : arg == "--screenshot" ? &options.Screenshot
                         : arg == "--input" ? &options.Input
                                            : nullptr;
    if (arg == "--open") {
      options.Open = true;
    } else if (value && i + 1 < argc && argv[i + 1][0] != '\0') {
      *value = argv[++i];
    } else {
      return false;
    }
  }
  if (!options.Output.empty() && !options.Screenshot.empty()) return false;
  return !options.Open || !options.Output.empty();
}

// The memo the program ships with: next to the executable, else in the
// installed data folder.
std::string DefaultMemo() {
  const QDir here(QCoreApplication::applicationDirPath());
  const QString beside = here.filePath(proseflow::kDefaultMemo);
  const QString installed = here.filePath(QString("../share/folium/samples/proseflow/") + proseflow::kDefaultMemo);
  return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside.toStdString()
                                                                    : QDir::cleanPath(installed).toStdString();
}

std::string MemoFile(const TOptions& options) { return options.Input.empty() ? DefaultMemo() : options.Input; }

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
    {
      // Writing the file needs no window system; the application object only
      // tells where the program lies.
      QCoreApplication app(argc, argv);
      try {
        const std::vector<std::u16string> lines = proseflow::LoadLines(MemoFile(options));
        folium::TFolium pdf;
        proseflow::BuildMemo(lines, pdf);
        pdf.SetFileName(folium::Utf8ToWide(options.Output));
        pdf.GenerateToFile();
      } catch (const std::exception& e) {
        return folium::samples::Fail(kProgram, e.what());
      }
    }
    return options.Open ? folium::samples::OpenOnDesktop(kProgram, argc, argv, options.Output) : 0;
  }

  QApplication app(argc, argv);
  std::vector<std::u16string> lines;
  try {
    lines = proseflow::LoadLines(MemoFile(options));
  } catch (const std::exception& e) {
    if (options.Screenshot.empty())
      QMessageBox::critical(nullptr, QString::fromStdU16String(proseflow::kTitle), QString::fromUtf8(e.what()));
    return folium::samples::Fail(kProgram, e.what());
  }

  proseflow::TMainForm form(lines);
  if (!options.Screenshot.empty()) return folium::samples::SaveScreenshot(kProgram, form, options.Screenshot);
  return folium::samples::RunWindow(app, form);
}

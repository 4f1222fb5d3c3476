// styledtext: a rich-text editor whose documents become PDF.
//
//   styledtext [FILE]                       the editor, with FILE opened
//   styledtext --output OUT.pdf [IN]        exports IN (.rtf or .txt; default Description.rtf)
//   styledtext --to-rtf OUT.rtf IN          reads IN and writes it back as RTF
//   styledtext --screenshot OUT.png [IN]    saves a picture of the editor
//   styledtext --help

#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTextEdit>
#include <QTimer>

#include <folium/folium.h>

#include "main_window.h"
#include "styledtext_document.h"

namespace {

const char kUsage[] =
    "usage: styledtext [FILE]\n"
    "       styledtext --output OUT.pdf [IN.rtf|IN.txt]   (default: Description.rtf)\n"
    "       styledtext --to-rtf OUT.rtf IN.rtf\n"
    "       styledtext --screenshot OUT.png [IN.rtf]\n"
    "       styledtext --help\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The folder of the pictures and the default document: the program's own,
// else the installed data beside it.
QString DataDir() {
  const QString own = QCoreApplication::applicationDirPath();
  if (QFileInfo::exists(QDir(own).filePath(styledtext::kLogoFile))) return own;
  return QDir(own).filePath("../share/folium/samples/styledtext");
}

// The default document: in the current folder, else in the data folder.
std::string DefaultInput() {
  if (QFileInfo::exists(styledtext::kDefaultDocument)) return styledtext::kDefaultDocument;
  return QFile::encodeName(QDir(DataDir()).filePath(styledtext::kDefaultDocument)).toStdString();
}

int Export(const std::string& out, const std::string& in) {
  const styledtext::TStyledDocument doc = styledtext::LoadStyledText(in);
  const styledtext::TCharFormat start =
      doc.Paragraphs.empty() || doc.Paragraphs[0].Runs.empty() ? styledtext::TCharFormat{} : doc.Paragraphs[0].Runs[0].Format;
  folium::TFolium pdf;
  styledtext::BuildStyledTextDocument(doc, start, QFile::encodeName(DataDir()).toStdString(), pdf);
  pdf.SetFileName(folium::Utf8ToWide(out));
  pdf.GenerateToFile();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  try {
    if (first == "--output" || first == "--to-rtf") {
      if (argc < 3 || argc > 4 || (first == "--to-rtf" && argc != 4)) return Usage();
      QCoreApplication app(argc, argv);
      if (first == "--to-rtf") {
        styledtext::SaveStyledText(styledtext::LoadStyledText(argv[3]), argv[2]);
        return 0;
      }
      return Export(argv[2], argc == 4 ? argv[3] : DefaultInput());
    }
    if (!first.empty() && first[0] == '-' && first != "--screenshot") return Usage();
    if (first == "--screenshot" && (argc < 3 || argc > 4)) return Usage();
    if (first != "--screenshot" && argc > 2) return Usage();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Folium Suite RichEdit Demo");
    styledtext::TMainWindow window(DataDir());
    if (first == "--screenshot") {
      // No dialog may wait for a person: errors go to stderr.
      bool failed = false;
      window.ShowError = [&failed](const QString& text) {
        std::fprintf(stderr, "styledtext: %s\n", text.toLocal8Bit().constData());
        failed = true;
      };
      if (argc == 4 && !window.OpenFile(QString::fromLocal8Bit(argv[3]))) return 1;
      window.show();
      QApplication::processEvents();
      window.Editor()->moveCursor(QTextCursor::Start);
      QApplication::processEvents();
      if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "styledtext: cannot write %s\n", argv[2]);
        return 1;
      }
      return failed ? 1 : 0;
    }
    // The file named on the command line, if it exists.
    if (argc == 2 && QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) window.OpenFile(QString::fromLocal8Bit(argv[1]));
    window.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "styledtext: %s\n", e.what());
    return 1;
  }
}

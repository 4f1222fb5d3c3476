// styledtext: a rich-text editor whose documents become PDF.
//
//   styledtext [FILE]                       the editor, with FILE opened
//   styledtext --output OUT.pdf [IN]        exports IN (.rtf or .txt; default Description.rtf)
//   styledtext --to-rtf OUT.rtf IN          reads IN and writes it back as RTF
//   styledtext --screenshot OUT.png [IN]    saves a picture of the editor
//   styledtext --help

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextEdit>

#include <folium/folium.h>

#include "main_window.h"
#include "sample_command_line.h"
#include "sample_desktop.h"
#include "sample_text.h"
#include "styledtext_document.h"

namespace {

const char kUsage[] =
    "usage: styledtext [FILE]\n"
    "       styledtext --output OUT.pdf [IN.rtf|IN.txt]   (default: Description.rtf)\n"
    "       styledtext --to-rtf OUT.rtf IN.rtf\n"
    "       styledtext --screenshot OUT.png [IN.rtf]\n"
    "       styledtext --help\n";

constexpr char kProgram[] = "styledtext";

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

void Export(const std::string& out, const std::string& in) {
  const styledtext::TStyledDocument doc = styledtext::LoadStyledText(in);
  const styledtext::TCharFormat start =
      doc.Paragraphs.empty() || doc.Paragraphs[0].Runs.empty() ? styledtext::TCharFormat{} : doc.Paragraphs[0].Runs[0].Format;
  folium::TFolium pdf;
  styledtext::BuildStyledTextDocument(doc, start, QFile::encodeName(DataDir()).toStdString(), pdf);
  pdf.SetFileName(folium::Utf8ToWide(out));
  pdf.GenerateToFile();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace folium::samples;
  std::string output, toRtf, screenshot;
  std::vector<std::string> files;
  TCommandLine commandLine(kProgram, kUsage);
  commandLine.Value("--output", output)
      .Value("--to-rtf", toRtf)
      .Value("--screenshot", screenshot)
      .Files(files, 1)
      .Exclusive({"--output", "--to-rtf", "--screenshot"});
  if (const std::optional<int> stop = commandLine.Parse(argc, argv)) return *stop;
  const std::string in = files.empty() ? std::string() : files[0];
  if (!toRtf.empty() && in.empty()) return commandLine.Misuse("--to-rtf needs the file to read");

  if (!output.empty() || !toRtf.empty())
    return WriteOutput(kProgram, argc, argv, TRunOptions{}, [&] {
      if (!toRtf.empty())
        styledtext::SaveStyledText(styledtext::LoadStyledText(in), toRtf);
      else
        Export(output, in.empty() ? DefaultInput() : in);
    });

  try {
    if (!screenshot.empty()) UseOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Folium Suite RichEdit Demo");
    styledtext::TMainWindow window(DataDir());
    if (screenshot.empty()) {
      // The file named on the command line, if it exists.
      if (!in.empty() && QFileInfo::exists(QString::fromLocal8Bit(in))) window.OpenFile(QString::fromLocal8Bit(in));
      return RunWindow(app, window);
    }
    TConsoleErrors errors(kProgram);
    window.ShowError = [&errors](const QString& text) { errors.Show(text); };
    if (!in.empty()) window.ShowDocument(styledtext::LoadStyledText(in), QString::fromLocal8Bit(in));
    return SaveScreenshot(errors, window, screenshot, [&window] { window.Editor()->moveCursor(QTextCursor::Start); });
  } catch (const ENotText& e) {
    return Fail(kProgram, e.what(), 2);
  } catch (const std::exception& e) {
    return Fail(kProgram, e.what());
  }
}

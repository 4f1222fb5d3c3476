#pragma once
// What the sample programs take from the desktop, in one place: the save
// prompt, the error box and the viewer that shows a finished file, which tests
// replace so that they can drive a window without blocking; and the command
// line's --open, --screenshot and normal run of a window.

#include <functional>
#include <string>

#include <QString>

class QApplication;
class QWidget;

namespace folium::samples {

// The desktop services a sample window calls.
struct TDesktop {
  // Asks for the file to write, starting at initialPath; empty when cancelled.
  std::function<QString(QWidget* parent, const QString& initialPath, const QString& filter)> AskFileName;
  // Tells the user that something failed.
  std::function<void(QWidget* parent, const QString& message)> ShowError;
  // Shows a finished file.
  std::function<void(const QString& path)> OpenFile;
};

// The desktop's own services: a save dialog that appends ".pdf" to a name
// without a suffix, a critical message box with the given title, and the
// desktop's viewer for the file (QDesktopServices, that is xdg-open).
TDesktop SystemDesktop(const QString& title);

// The filter of the save prompt for PDF files.
inline const char kPdfFilter[] = "PDF Documents (*.pdf);;All Files (*)";

// Asks for a file, starting with defaultName in the user's documents folder.
// Nothing happens when the user cancels; otherwise write(path) makes the
// file, and the file is shown, or what write threw is reported.
void SaveAndOpen(QWidget* parent, const TDesktop& desktop, const QString& defaultName,
                 const std::function<void(const std::u16string& path)>& write);

// Prints "program: message" on standard error and returns 1, the exit code of
// a failure.
int Fail(const char* program, const std::string& message);

// The command line's --open: asks the desktop to show the file. Needs a
// display; without one it fails with a message rather than letting Qt abort.
// Returns the exit code.
int OpenOnDesktop(const char* program, int argc, char** argv, const std::string& path);

// The command line's --screenshot: shows the window and saves its picture as
// PNG. Returns the exit code.
int SaveScreenshot(const char* program, QWidget& window, const std::string& path);

// Shows the window in the middle of the screen and runs it until it closes.
int RunWindow(QApplication& app, QWidget& window);

}  // namespace folium::samples

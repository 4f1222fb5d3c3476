#pragma once
// What the sample programs take from the desktop, in one place: the save
// prompt, the error box and the viewer that shows a finished file, which tests
// replace so that they can drive a window without blocking; and the command
// line's --open, --screenshot and normal run of a window, with the choice of
// Qt's platform for the runs that need no screen.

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

// The file name in the user's documents folder, where the save prompt starts.
QString InDocuments(const QString& name);

// Asks for a file, starting at initialPath. Nothing happens when the user
// cancels; otherwise write(path) makes the file (".pdf" added to a name
// without a suffix), and the file is shown, or what write threw is reported.
void SaveAndOpen(QWidget* parent, const TDesktop& desktop, const QString& initialPath,
                 const std::function<void(const std::u16string& path)>& write);

// Prints "program: message" on standard error and returns exitCode: 1 for a
// failure, 2 for input the program refuses.
int Fail(const char* program, const std::string& message, int exitCode = 1);

// Messages a window would show in a box, in a run where no one is there to
// close it: they go to standard error, and the run counts as failed.
struct TConsoleErrors {
  explicit TConsoleErrors(const char* program) : Program(program) {}
  void Show(const QString& message);
  // Puts Show in the place of the desktop's error box.
  void Attach(TDesktop& desktop);

  const char* Program;
  bool Failed = false;
};

// Call before the application object of a --screenshot run is made: the
// picture is taken on Qt's offscreen platform, so that it needs no display and
// no window flashes up on the desktop. A platform the user named in
// QT_QPA_PLATFORM is kept. (The runs that only write a file make a core
// application, which needs no platform at all.)
void UseOffscreenPlatform();

struct TRunOptions;

// The command line's --output: write() makes the file, with a core application
// in place to tell where the program lies; then --open shows it. What write
// throws is reported: folium::samples::ENotText (input that is not text) with
// exit code 2, anything else with 1. Returns the exit code.
int WriteOutput(const char* program, int argc, char** argv, const TRunOptions& run,
                const std::function<void()>& write);

// The command line's --open: asks the desktop to show the file. Needs a
// display; without one it fails with a message rather than letting Qt abort.
// Returns the exit code.
int OpenOnDesktop(const char* program, int argc, char** argv, const std::string& path);

// The command line's --screenshot: shows the window, lets it handle what
// showing it started, calls ready (when given) to put it in the state to
// picture, and saves its picture as PNG. Returns the exit code: 1 when the
// picture cannot be written or the window showed an error.
int SaveScreenshot(TConsoleErrors& errors, QWidget& window, const std::string& path,
                   const std::function<void()>& ready = {});

// Shows the window in the middle of the screen and runs it until it closes.
int RunWindow(QApplication& app, QWidget& window);

// The end of a window program's main: with a screenshot path, the picture of
// the window (errors it shows through desktop go to standard error), else the
// window's run. Returns the exit code.
int ShowOrPicture(const char* program, QApplication& app, QWidget& window, TDesktop& desktop,
                  const std::string& screenshot);

}  // namespace folium::samples

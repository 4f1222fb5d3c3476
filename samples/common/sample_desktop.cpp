/*
 * Holds the desktop services a sample window uses and the ways a sample program's run can end. A
 * window saves through SaveAndOpen, which reaches the prompt, the error box and the viewer only
 * through TDesktop's functions, so a caller can swap each of them. From the command line,
 * WriteOutput makes a file without a window and may go on to OpenOnDesktop, while ShowOrPicture
 * either runs the window or sends its errors to the console and saves a picture.
 */
#include "sample_desktop.h"

#include <cstdio>
#include <exception>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include "sample_command_line.h"
#include "sample_text.h"

namespace folium::samples {

TDesktop SystemDesktop(const QString& title) {
  TDesktop desktop;
  desktop.AskFileName = [](QWidget* parent, const QString& initialPath, const QString& filter) {
    QFileDialog dialog(parent, QObject::tr("Save PDF"), initialPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("pdf");
    dialog.selectFile(initialPath);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  // The title is captured by copy, because the function outlives the reference passed in.
  desktop.ShowError = [title](QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, title, message);
  };
  desktop.OpenFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  return desktop;
}

QString InDocuments(const QString& name) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

void SaveAndOpen(QWidget* parent, const TDesktop& desktop, const QString& initialPath,
                 const std::function<void(const std::u16string& path)>& write) {
  QString path = desktop.AskFileName(parent, initialPath, kPdfFilter);
  // An empty path is how a cancelled prompt arrives here, so it has to be tested before the suffix
  // is added, which would turn it into ".pdf".
  if (path.isEmpty()) return;
  // The system's dialog adds the suffix itself; a prompt of another kind may not.
  if (QFileInfo(path).suffix().isEmpty()) path += ".pdf";
  try {
    write(path.toStdU16String());
  } catch (const std::exception& e) {
    desktop.ShowError(parent, QObject::tr("The file could not be written to %1:\n%2")
                                  .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    // Leaves before OpenFile, so the viewer is not started on a file whose writing failed.
    return;
  }
  desktop.OpenFile(path);
}

int Fail(const char* program, const std::string& message, int exitCode) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return exitCode;
}

void TConsoleErrors::Show(const QString& message) {
  Fail(Program, message.toStdString());
  Failed = true;
}

void TConsoleErrors::Attach(TDesktop& desktop) {
  // The function keeps a pointer to this object, which must therefore exist for as long as desktop
  // may report errors.
  desktop.ShowError = [this](QWidget*, const QString& message) { Show(message); };
}

void UseOffscreenPlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

int WriteOutput(const char* program, int argc, char** argv, const TRunOptions& run,
                const std::function<void()>& write) {
  {
    // The block ends this application object's life before OpenOnDesktop makes a QApplication, as
    // Qt allows just one at a time.
    QCoreApplication app(argc, argv);
    try {
      write();
    } catch (const ENotText& e) {
      return Fail(program, e.what(), 2);
    } catch (const std::exception& e) {
      return Fail(program, e.what());
    }
  }
  return run.Open ? OpenOnDesktop(program, argc, argv, run.Output) : 0;
}

int OpenOnDesktop(const char* program, int argc, char** argv, const std::string& path) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return Fail(program, "no desktop to show the file on");
  QApplication app(argc, argv);
  // A file URL needs a full path: "out.pdf" given in /tmp becomes /tmp/out.pdf.
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolute))) return Fail(program, "the desktop could not open " + path);
  return 0;
}

int SaveScreenshot(TConsoleErrors& errors, QWidget& window, const std::string& path,
                   const std::function<void()>& ready) {
  window.show();
  // A window gets its layout and paint events from the event loop, which does not run here, so
  // they are handled by hand, and once more after ready for whatever it set off.
  QCoreApplication::processEvents();
  if (ready) {
    ready();
    QCoreApplication::processEvents();
  }
  if (!window.grab().save(QString::fromStdString(path), "PNG")) return Fail(errors.Program, "cannot write " + path);
  // An error shown on the way does not stop the picture from being saved; it only changes the exit
  // code.
  return errors.Failed ? 1 : 0;
}

int RunWindow(QApplication& app, QWidget& window) {
  // Subtracting the window's own centre gives its top left corner: with the screen's centre at
  // (960, 540), a window of 800 by 600, whose centre is (399, 299), goes to (561, 241).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  return app.exec();
}

int ShowOrPicture(const char* program, QApplication& app, QWidget& window, TDesktop& desktop,
                  const std::string& screenshot) {
  if (screenshot.empty()) return RunWindow(app, window);
  TConsoleErrors errors(program);
  // Must come before the window is shown, since a message box opened then would wait for someone
  // to close it.
  errors.Attach(desktop);
  return SaveScreenshot(errors, window, screenshot);
}

}  // namespace folium::samples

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
  desktop.ShowError = [title](QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, title, message);
  };
  desktop.OpenFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  return desktop;
}

void SaveAndOpen(QWidget* parent, const TDesktop& desktop, const QString& defaultName,
                 const std::function<void(const std::u16string& path)>& write) {
  const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  const QString path = desktop.AskFileName(parent, documents.filePath(defaultName), kPdfFilter);
  if (path.isEmpty()) return;
  try {
    write(path.toStdU16String());
  } catch (const std::exception& e) {
    desktop.ShowError(parent, QObject::tr("The file could not be written to %1:\n%2")
                                  .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    return;
  }
  desktop.OpenFile(path);
}

int Fail(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

int OpenOnDesktop(const char* program, int argc, char** argv, const std::string& path) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return Fail(program, "no desktop to show the file on");
  QApplication app(argc, argv);
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolute))) return Fail(program, "the desktop could not open " + path);
  return 0;
}

int SaveScreenshot(const char* program, QWidget& window, const std::string& path) {
  window.show();
  QCoreApplication::processEvents();
  if (!window.grab().save(QString::fromStdString(path), "PNG")) return Fail(program, "cannot write " + path);
  return 0;
}

int RunWindow(QApplication& app, QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  return app.exec();
}

}  // namespace folium::samples

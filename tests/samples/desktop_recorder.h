#pragma once
// A stand-in for the desktop of a sample window: the save prompt answers what
// the test chose, and errors and opened files are recorded instead of shown.

#include <QString>
#include <QStringList>

#include "sample_desktop.h"

namespace folium::samples {

struct TDesktopRecorder {
  // Replaces the window's desktop services with this recorder's.
  void Attach(TDesktop& desktop) {
    desktop.AskFileName = [this](QWidget*, const QString& initialPath, const QString& filter) {
      ++Asked;
      AskedPath = initialPath;
      AskedFilter = filter;
      return Answer;
    };
    desktop.ShowError = [this](QWidget*, const QString& message) { Errors << message; };
    desktop.OpenFile = [this](const QString& path) { Opened << path; };
  }

  QString Answer;  // the file the prompt returns; empty = cancelled
  int Asked = 0;
  QString AskedPath, AskedFilter;
  QStringList Errors, Opened;
};

}  // namespace folium::samples

#pragma once
// The paragraph sample's window: the memo in a text area and a button that
// turns it into a PDF, asks where to save it and shows the result.

#include <string>
#include <vector>

#include <QWidget>

#include "sample_desktop.h"

class QPlainTextEdit;
class QPushButton;

namespace proseflow {

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // The window starts with the memo's lines in its text area.
  explicit TMainForm(const std::vector<std::u16string>& lines, QWidget* parent = nullptr);

  // The memo as it is in the text area, one entry a line.
  std::vector<std::u16string> MemoLines() const;

  // The save prompt, error box and viewer the window uses; the desktop's own
  // unless a test replaces them.
  folium::samples::TDesktop Desktop;

  QPlainTextEdit* MainText;
  QPushButton* Button1;

 public slots:
  // Asks for a file name, writes the memo there as PDF and shows it.
  void GeneratePDF();
};

}  // namespace proseflow

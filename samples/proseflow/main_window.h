#pragma once
// The paragraph sample's window: the memo in a text area and a button that
// turns it into a PDF, asks where to save it and shows the result.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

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

  // Asks for the file to write, starting at initialPath; an empty result means
  // the user cancelled. Defaults to the desktop's save dialog.
  std::function<QString(QWidget* parent, const QString& initialPath, const QString& filter)> AskFileName;
  // Tells the user that generating failed. Defaults to a critical message box.
  std::function<void(QWidget* parent, const QString& message)> ShowError;
  // Shows the finished file. Defaults to the desktop's viewer for PDF files.
  std::function<void(const QString& path)> OpenFile;

  QPlainTextEdit* MainText;
  QPushButton* Button1;

 public slots:
  // Asks for a file name, writes the memo there as PDF and opens it.
  void GeneratePDF();
};

}  // namespace proseflow

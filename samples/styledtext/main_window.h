#pragma once
// The styledtext window: a QTextEdit with file, edit and format commands, a
// tool bar, a ruler for the paragraph indents, a status bar, and the
// "Generate PDF document" command. Dialogs, questions and the opening of the
// finished PDF go through replaceable functions, so tests never block.

#include <functional>

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include "styled_text.h"

class QAction;
class QComboBox;
class QLabel;
class QMimeData;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;

namespace styledtext {

class TRuler;

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // dataDir holds the pictures the export needs and the default document.
  explicit TMainWindow(const QString& dataDir, QWidget* parent = nullptr);
  ~TMainWindow() override;

  // Seams. A file prompt returns the chosen path, or an empty string when cancelled.
  std::function<QString(const QString& caption, const QString& dir, const QString& filter)> OpenFilePrompt;
  std::function<QString(const QString& caption, const QString& dir, const QString& filter)> SaveFilePrompt;
  std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> Question;
  std::function<void(const QString& text)> ShowError;
  std::function<void(const QUrl& url)> OpenUrl;

  // Loads an RTF or text file; false (after telling the user) when it cannot.
  bool OpenFile(const QString& path);
  // Shows a document read from path, as unmodified.
  void ShowDocument(const TStyledDocument& doc, const QString& path);
  bool SaveFile(const QString& path);
  // The file commands as the menu runs them, with their questions.
  void FileNew();
  void FileOpen();
  bool FileSave();
  bool FileSaveAs();
  // Asks for the PDF's name and exports; false when cancelled or failed.
  bool GeneratePdf();
  // Files dropped on the window: the first is opened after the unsaved-changes
  // question. False when the data holds no local file.
  bool DropFiles(const QMimeData& mime);
  // "Save changes to %s?": true when the caller may go on.
  bool CheckFileSave();

  QTextEdit* Editor() const { return FEditor; }
  TRuler* Ruler() const { return FRuler; }
  const QString& FileName() const { return FFileName; }
  TStyledDocument Document() const;
  QString StatusLine() const;
  QString StatusModified() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void SetFileName(const QString& name);
  void SelectionChange();
  void UpdateModified();
  void MergeFormat(const QTextCharFormat& format);
  void SetAlignment(TAlignment alignment);
  void ApplyIndents(int firstPixels, int leftPixels, int rightPixels);

  QString FDataDir;
  QString FFileName;
  bool FUpdating = false;
  bool FGenerating = false;
  QTextEdit* FEditor = nullptr;
  TRuler* FRuler = nullptr;
  QComboBox* FFontName = nullptr;
  QSpinBox* FFontSize = nullptr;
  QAction* FBold = nullptr;
  QAction* FItalic = nullptr;
  QAction* FUnderline = nullptr;
  QAction* FAlign[3] = {};  // left, right, centre: the tag is the alignment value
  QAction* FBullets = nullptr;
  QAction* FUndo = nullptr;
  QAction* FCut = nullptr;
  QAction* FCopy = nullptr;
  QAction* FPaste = nullptr;
  QLabel* FStatusLine = nullptr;
  QLabel* FStatusModified = nullptr;
};

// The ruler under the tool bar: tick marks and three markers for the first
// line's indent, the left indent and the right indent, dragged with the mouse.
class TRuler : public QWidget {
  Q_OBJECT

 public:
  enum TMarker { mkFirst, mkLeft, mkRight, mkNone };
  explicit TRuler(QWidget* parent = nullptr);
  // Places the markers for indents in points.
  void SetIndents(double firstPoints, double leftPoints, double rightPoints);
  int MarkerLeft(TMarker marker) const { return FMarkers[marker]; }
  // Drags a marker from its place by dx pixels and releases it, as the mouse does.
  void Drag(TMarker marker, int dx);
  QSize sizeHint() const override;

 signals:
  // Indents in points after a marker was released.
  void IndentsChanged(int firstPoints, int leftPoints, int rightPoints);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Release();
  int FMarkers[3] = {2, 2, 0};
  double FIndents[3] = {0, 0, 0};  // the indents the markers show, points
  TMarker FDragging = mkNone;
  int FDragOfs = 0;
};

}  // namespace styledtext

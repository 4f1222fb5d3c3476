/*
 * Runs a rich-text editor window with a ruler for paragraph indents. The QTextEdit holds the text
 * being edited; loading, saving and PDF export convert it from or to a TStyledDocument. Toolbar
 * and ruler changes are written to the text at the cursor, and SelectionChange reads the text's
 * format back into the same controls, with FUpdating set so that this does not count as a user
 * change. New, Open, dropped files and closing first go through CheckFileSave.
 */
#include "main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <folium/folium.h>

#include "qt_text.h"
#include "styledtext_document.h"

namespace styledtext {

namespace {

const char* const kFilter = "Rich Text Files (*.rtf *.RTF);;Text Files (*.txt *.TXT)";
// Also marks a document that has no file yet: FileSave compares FFileName with this text and asks
// for a name when they match.
const char* const kUntitled = "Untitled";

// Ruler geometry: 4/3 pixel per point, a gutter of 6 pixels, markers 10 wide.
constexpr int kMarkerWidth = 10;
constexpr int kDragOfs = kMarkerWidth / 2;

}  // namespace

// ---------------------------------------------------------------- ruler

TRuler::TRuler(QWidget* parent) : QWidget(parent) { setMinimumHeight(26); }

QSize TRuler::sizeHint() const { return {600, 26}; }

// Keeps the indents in points and places the markers in pixels. A left indent of 36 points puts
// its marker at 48 + 2 = 50. The right marker is measured from the right edge, so at a width of
// 600 the same 36 points give 600 - 56 - 6 = 538.
void TRuler::SetIndents(double firstPoints, double leftPoints, double rightPoints) {
  FIndents[mkFirst] = firstPoints;
  FIndents[mkLeft] = leftPoints;
  FIndents[mkRight] = rightPoints;
  FMarkers[mkFirst] = static_cast<int>(firstPoints * 4 / 3) + 2;
  FMarkers[mkLeft] = static_cast<int>(leftPoints * 4 / 3) + 2;
  FMarkers[mkRight] = width() - static_cast<int>((rightPoints + 6) * 4 / 3) - 6;
  update();
}

void TRuler::resizeEvent(QResizeEvent*) {
  // The right marker keeps its distance from the right edge.
  SetIndents(FIndents[mkFirst], FIndents[mkLeft], FIndents[mkRight]);
}

void TRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, 8, width(), 8);  // the ruler line
  // A tick at every tab stop of half an inch, with numbers every inch.
  p.setPen(palette().color(QPalette::WindowText));
  QFont small = font();
  small.setPointSize(7);
  p.setFont(small);
  // Half an inch is 36 points, or 48 pixels, counted after the gutter of 6: i = 2 draws a long
  // tick at x = 102 with the number 1 below it.
  for (int i = 1; i <= 100; ++i) {
    const int x = 6 + i * 48;
    if (x > width()) break;
    p.drawLine(x, 4, x, i % 2 == 0 ? 12 : 9);
    if (i % 2 == 0) p.drawText(QRect(x - 10, 12, 20, 12), Qt::AlignCenter, QString::number(i / 2));
  }
  const auto marker = [&](int left, bool down) {
    QPolygon triangle;
    const int mid = left + kMarkerWidth / 2 + 4;  // the tip sits over the indent
    if (down)
      triangle << QPoint(mid - 5, 0) << QPoint(mid + 5, 0) << QPoint(mid, 7);
    else
      triangle << QPoint(mid - 5, 16) << QPoint(mid + 5, 16) << QPoint(mid, 9);
    p.setBrush(palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::Dark));
    p.drawPolygon(triangle);
  };
  marker(FMarkers[mkFirst], true);
  marker(FMarkers[mkLeft], false);
  marker(FMarkers[mkRight], false);
}

// Above the ruler line just the first-line marker can be picked, below it the left or right one.
// The hit range is the drawn triangle plus 2 pixels on each side: a marker at 50 answers from x =
// 52 to 66. Where left and right overlap, right wins because it is tested last.
void TRuler::mousePressEvent(QMouseEvent* event) {
  const int x = static_cast<int>(event->position().x());
  const bool top = event->position().y() < 8;
  FDragging = mkNone;
  for (const TMarker m : {mkFirst, mkLeft, mkRight}) {
    if ((m == mkFirst) != top) continue;
    if (x >= FMarkers[m] + 4 - 2 && x <= FMarkers[m] + kMarkerWidth + 4 + 2) FDragging = m;
  }
}

void TRuler::mouseMoveEvent(QMouseEvent* event) {
  if (FDragging == mkNone) return;
  // Takes off the 9 pixels that paintEvent adds, so the triangle's tip follows the pointer. During
  // the drag only the picture changes; the text gets the new indent through Release.
  FMarkers[FDragging] = static_cast<int>(event->position().x()) - kMarkerWidth / 2 - 4;
  update();
}

void TRuler::mouseReleaseEvent(QMouseEvent*) { Release(); }

void TRuler::Drag(TMarker marker, int dx) {
  FDragging = marker;
  FMarkers[marker] += dx;
  Release();
}

// Ends a drag and reports all three indents in whole points, also those that did not move. The
// sums reverse SetIndents: a left marker at 50 gives (50 + 5 - 6) * 3 / 4 = 36.75, cut to 36; a
// right marker at 538 in a width of 600 gives 48 - 12 = 36. Negative results become 0.
void TRuler::Release() {
  if (FDragging == mkNone) return;
  FDragOfs = kDragOfs;
  FDragging = mkNone;
  // Marker places back to points, each product truncated.
  const int first = static_cast<int>((FMarkers[mkFirst] + FDragOfs - 6) * 3 / 4.0);
  const int left = static_cast<int>((FMarkers[mkLeft] + FDragOfs - 6) * 3 / 4.0);
  const int right = static_cast<int>((width() + FDragOfs - FMarkers[mkRight] - 2) * 3 / 4.0) - 12;
  emit IndentsChanged(std::max(first, 0), std::max(left, 0), std::max(right, 0));
}

// ---------------------------------------------------------------- window

TMainWindow::TMainWindow(const QString& dataDir, QWidget* parent) : QMainWindow(parent), FDataDir(dataDir) {
  // The default dialogs are set before anything else because OpenFile, called below for the
  // default document, reports a failed load through ShowError.
  OpenFilePrompt = [this](const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, dir, filter);
  };
  SaveFilePrompt = [this](const QString& caption, const QString& dir, const QString& filter) {
    // The window asks about overwriting itself, through Question.
    return QFileDialog::getSaveFileName(this, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
  };
  Question = [this](const QString& text, QMessageBox::StandardButtons buttons) {
    return QMessageBox::question(this, QApplication::applicationName(), text, buttons);
  };
  ShowError = [this](const QString& text) { QMessageBox::critical(this, QApplication::applicationName(), text); };
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  resize(824, 460);
  FEditor = new QTextEdit(this);
  FEditor->setLineWrapMode(QTextEdit::WidgetWidth);
  FEditor->setAcceptDrops(false);  // files dropped anywhere go to the window
  FRuler = new TRuler(this);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FRuler);
  layout->addWidget(FEditor);
  setCentralWidget(central);
  setAcceptDrops(true);

  FStatusLine = new QLabel(this);
  FStatusLine->setMinimumWidth(120);
  FStatusModified = new QLabel(this);
  FStatusModified->setMinimumWidth(60);
  FStatusModified->setAlignment(Qt::AlignCenter);
  statusBar()->addWidget(FStatusLine);
  statusBar()->addWidget(FStatusModified);

  // Has to come after FEditor exists, since the actions connect to it, and before SelectionChange
  // is connected, since that writes to the controls made here.
  CreateActions();

  // The default text attributes: the application's font.
  FEditor->document()->setDefaultFont(QApplication::font());
  connect(FEditor, &QTextEdit::cursorPositionChanged, this, &TMainWindow::SelectionChange);
  connect(FEditor, &QTextEdit::currentCharFormatChanged, this, &TMainWindow::SelectionChange);
  connect(FEditor->document(), &QTextDocument::modificationChanged, this, &TMainWindow::UpdateModified);
  connect(FRuler, &TRuler::IndentsChanged, this, &TMainWindow::ApplyIndents);

  SetFileName(kUntitled);
  // The default document: from the current folder, else from the program's data.
  for (const QString& path : {QDir::current().filePath(kDefaultDocument), QDir(FDataDir).filePath(kDefaultDocument)}) {
    if (QFileInfo::exists(path)) {
      OpenFile(path);
      break;
    }
  }
  SelectionChange();
  UpdateModified();
  FEditor->setFocus();
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::CreateActions() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  QToolBar* bar = addToolBar(tr("Standard"));
  bar->setMovable(false);
  addToolBarBreak();
  QToolBar* format = addToolBar(tr("Format"));
  format->setMovable(false);

  const auto action = [this](const QString& text, const QKeySequence& keys, auto slot, const char* icon = nullptr) {
    auto* a = new QAction(text, this);
    if (!keys.isEmpty()) a->setShortcut(keys);
    if (icon != nullptr) a->setIcon(QIcon::fromTheme(icon));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QAction* newAct = action(tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { FileNew(); }, "document-new");
  QAction* openAct = action(tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { FileOpen(); }, "document-open");
  QAction* saveAct = action(tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { FileSave(); }, "document-save");
  QAction* saveAsAct = action(tr("Save &As..."), QKeySequence(), [this] { FileSaveAs(); });
  QAction* printAct = action(tr("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
    QPrinter printer;
    printer.setDocName(FFileName);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) FEditor->print(&printer);
  }, "document-print");
  QAction* pdfAct = action(tr("GeneratePDF"), QKeySequence(), [this] { GeneratePdf(); });
  pdfAct->setToolTip(tr("Generate PDF document"));
  pdfAct->setStatusTip(tr("Generate PDF document"));
  QAction* exitAct = action(tr("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });
  file->addActions({newAct, openAct, saveAct, saveAsAct, printAct});
  file->addSeparator();
  file->addAction(pdfAct);
  file->addSeparator();
  file->addAction(exitAct);

  FUndo = action(tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { FEditor->undo(); }, "edit-undo");
  FCut = action(tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { FEditor->cut(); }, "edit-cut");
  FCopy = action(tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { FEditor->copy(); }, "edit-copy");
  FPaste = action(tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { FEditor->paste(); }, "edit-paste");
  QAction* fontAct = action(tr("&Font..."), QKeySequence(), [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, FEditor->currentCharFormat().font(), this);
    if (!ok) return;
    QTextCharFormat f;
    f.setFont(font);
    MergeFormat(f);
  });
  edit->addActions({FUndo, FCut, FCopy, FPaste});
  edit->addSeparator();
  edit->addAction(fontAct);
  // Cut and copy need a selection, undo and paste something to do.
  FUndo->setEnabled(false);
  FCut->setEnabled(false);
  FCopy->setEnabled(false);
  connect(FEditor, &QTextEdit::undoAvailable, FUndo, &QAction::setEnabled);
  connect(FEditor, &QTextEdit::copyAvailable, FCut, &QAction::setEnabled);
  connect(FEditor, &QTextEdit::copyAvailable, FCopy, &QAction::setEnabled);
  connect(FEditor, &QTextEdit::selectionChanged, this, [this] { FPaste->setEnabled(FEditor->canPaste()); });

  bar->addActions({newAct, openAct, saveAct, printAct});
  bar->addSeparator();
  bar->addActions({FCut, FCopy, FPaste, FUndo});
  bar->addSeparator();
  bar->addAction(pdfAct);
  // From here on the controls go to the second toolbar; toggle below captures bar after this
  // change.
  bar = format;
  FFontName = new QComboBox(bar);
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  FFontName->addItems(families);
  FFontName->setEditable(true);
  FFontName->setMinimumContentsLength(14);
  connect(FFontName, &QComboBox::textActivated, this, [this](const QString& name) {
    if (FUpdating) return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    MergeFormat(f);
  });
  bar->addWidget(FFontName);
  FFontSize = new QSpinBox(bar);
  FFontSize->setRange(1, 1638);
  FFontSize->setValue(10);
  // valueChanged also fires when SelectionChange sets the box, so without the FUpdating test
  // moving the caret into text of another size would reformat it.
  connect(FFontSize, &QSpinBox::valueChanged, this, [this](int size) {
    if (FUpdating) return;
    QTextCharFormat f;
    f.setFontPointSize(size);
    MergeFormat(f);
  });
  bar->addWidget(FFontSize);
  bar->addSeparator();

  // Makes a checkable button whose apply sets one property in an otherwise empty format, so the
  // merge keeps the rest of the text's formatting. toggled fires for setChecked too, hence the
  // FUpdating test.
  const auto toggle = [this, bar](const QString& text, const char* icon, auto apply) {
    auto* a = new QAction(QIcon::fromTheme(icon), text, this);
    a->setCheckable(true);
    connect(a, &QAction::toggled, this, [this, apply](bool on) {
      if (FUpdating) return;
      QTextCharFormat f;
      apply(f, on);
      MergeFormat(f);
    });
    bar->addAction(a);
    return a;
  };
  FBold = toggle(tr("Bold"), "format-text-bold", [](QTextCharFormat& f, bool on) {
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  });
  FItalic = toggle(tr("Italic"), "format-text-italic", [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
  FUnderline = toggle(tr("Underline"), "format-text-underline",
                      [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
  FBold->setShortcut(QKeySequence::Bold);
  FItalic->setShortcut(QKeySequence::Italic);
  FUnderline->setShortcut(QKeySequence::Underline);
  bar->addSeparator();

  auto* group = new QActionGroup(this);
  const struct { const char* Text; const char* Icon; TAlignment Tag; } aligns[] = {
      {"Align Left", "format-justify-left", TAlignment::Left},
      {"Align Right", "format-justify-right", TAlignment::Right},
      {"Center", "format-justify-center", TAlignment::Center}};
  for (const auto& a : aligns) {
    QAction* act = group->addAction(QIcon::fromTheme(a.Icon), tr(a.Text));
    act->setCheckable(true);
    act->setData(static_cast<int>(a.Tag));
    // The alignment's number is its index here, and SelectionChange relies on 0 for left, 1 for
    // right and 2 for centre.
    FAlign[static_cast<int>(a.Tag)] = act;
    connect(act, &QAction::triggered, this, [this, tag = a.Tag] {
      if (!FUpdating) SetAlignment(tag);
    });
  }
  bar->addAction(FAlign[0]);
  bar->addAction(FAlign[2]);
  bar->addAction(FAlign[1]);
  FBullets = new QAction(QIcon::fromTheme("format-list-unordered"), tr("Bullets"), this);
  FBullets->setCheckable(true);
  connect(FBullets, &QAction::toggled, this, [this](bool on) {
    if (FUpdating) return;
    QTextCursor cursor = FEditor->textCursor();
    if (on) {
      QTextListFormat bullets;
      bullets.setStyle(QTextListFormat::ListDisc);
      cursor.createList(bullets);
    } else {
      // Every selected paragraph leaves its list.
      QTextDocument* document = FEditor->document();
      const QTextBlock last = document->findBlock(cursor.selectionEnd());
      // Goes from the paragraph at the selection's start through the one at its end; without a
      // selection both are the caret's paragraph.
      for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList()) {
          list->remove(block);
          QTextCursor at(block);
          // Read after list->remove, because a block's format also records the list it belongs to;
          // writing back an earlier copy would restore that link.
          QTextBlockFormat unindented = block.blockFormat();
          unindented.setIndent(0);
          at.setBlockFormat(unindented);
        }
        if (block == last) break;
      }
    }
  });
  bar->addAction(FBullets);
}

// Keeps the full path but shows just the file's own name in the title. Passing both values to one
// arg call keeps a %2 inside a file name from being replaced.
void TMainWindow::SetFileName(const QString& name) {
  FFileName = name;
  setWindowTitle(QString("%1 - %2").arg(QFileInfo(name).fileName(), QApplication::applicationName()));
}

TStyledDocument TMainWindow::Document() const { return FromQtDocument(*FEditor->document()); }

// Loads into a local document first, so a failed load leaves the text, name and modified state as
// they were. Unsaved changes are not asked about here; FileOpen and DropFiles call CheckFileSave
// before it.
bool TMainWindow::OpenFile(const QString& path) {
  TStyledDocument doc;
  try {
    doc = LoadStyledText(QFile::encodeName(path).toStdString());
  } catch (const std::exception& e) {
    ShowError(tr("Cannot open %1: %2").arg(path, QString::fromStdString(e.what())));
    return false;
  }
  ShowDocument(doc, path);
  return true;
}

void TMainWindow::ShowDocument(const TStyledDocument& doc, const QString& path) {
  ToQtDocument(doc, *FEditor->document());
  FEditor->moveCursor(QTextCursor::Start);
  SetFileName(path);
  // Cleared after filling, since inserting text marks a document as modified. UpdateModified is
  // called directly because modificationChanged is sent just when the state flips.
  FEditor->document()->setModified(false);
  UpdateModified();
}

// The name and modified flag change only after a successful write, so on failure the text still
// counts as unsaved and the false result stops a pending close or open.
bool TMainWindow::SaveFile(const QString& path) {
  try {
    SaveStyledText(Document(), QFile::encodeName(path).toStdString());
  } catch (const std::exception& e) {
    ShowError(tr("Cannot save %1: %2").arg(path, QString::fromStdString(e.what())));
    return false;
  }
  SetFileName(path);
  FEditor->document()->setModified(false);
  return true;
}

// Returns true when the current text may be given up. Yes counts only if the save works, so a
// cancelled file prompt or a write error also stops the caller.
bool TMainWindow::CheckFileSave() {
  if (!FEditor->document()->isModified()) return true;
  switch (Question(tr("Save changes to %1?").arg(FFileName),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return FileSave();
    case QMessageBox::No: return true;
    default: return false;
  }
}

void TMainWindow::FileNew() {
  if (!CheckFileSave()) return;
  FEditor->clear();
  SetFileName(kUntitled);
  FEditor->document()->setModified(false);
}

void TMainWindow::FileOpen() {
  if (!CheckFileSave()) return;
  const QString path = OpenFilePrompt(tr("Open"), QCoreApplication::applicationDirPath(), tr(kFilter));
  if (!path.isEmpty()) OpenFile(path);
}

bool TMainWindow::FileSave() {
  if (FFileName == kUntitled) return FileSaveAs();
  return SaveFile(FFileName);
}

bool TMainWindow::FileSaveAs() {
  const QString path = SaveFilePrompt(tr("Save As"), QCoreApplication::applicationDirPath(), tr(kFilter));
  if (path.isEmpty()) return false;
  if (QFileInfo::exists(path) &&
      Question(tr("OK to overwrite %1").arg(path), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  return SaveFile(path);
}

bool TMainWindow::GeneratePdf() {
  const QString path = SaveFilePrompt(tr("Generate PDF document"),
                                      QDir(QCoreApplication::applicationDirPath()).filePath("Folium RichEdit Demo.pdf"),
                                      tr("PDF Files (*.pdf);;All Files (*)"));
  if (path.isEmpty()) return false;
  // The caret's format goes to BuildStyledTextDocument along with the text, so it is taken before
  // the caret moves to the end below.
  const QTextCursor caret = FEditor->textCursor();
  const TCharFormat runFormat = FromQtFormat(caret.charFormat(), FEditor->document()->defaultFont());
  // While this is set SelectionChange returns at once, so the controls keep still during the
  // export.
  FGenerating = true;
  FEditor->setEnabled(false);
  bool done = false;
  try {
    folium::TFolium pdf;
    BuildStyledTextDocument(Document(), runFormat, QFile::encodeName(FDataDir).toStdString(), pdf);
    pdf.SetFileName(path.toStdU16String());
    pdf.GenerateToFile();
    done = true;
  } catch (const std::exception& e) {
    ShowError(tr("Cannot generate %1: %2").arg(path, QString::fromStdString(e.what())));
  }
  // Reset after success and failure alike, and before moveCursor, so that SelectionChange can
  // bring the controls up to date for the new caret position.
  FGenerating = false;
  FEditor->setEnabled(true);
  // The selection ends at the end of the text, as after a walk over it.
  FEditor->moveCursor(QTextCursor::End);
  if (done) OpenUrl(QUrl::fromLocalFile(path));
  return done;
}

// Changes just the properties set in format. With a selection they go to the selected text;
// without one, mergeCurrentCharFormat applies them to what is typed next.
void TMainWindow::MergeFormat(const QTextCharFormat& format) {
  QTextCursor cursor = FEditor->textCursor();
  cursor.mergeCharFormat(format);
  FEditor->mergeCurrentCharFormat(format);
}

void TMainWindow::SetAlignment(TAlignment alignment) {
  // Indexed by the TAlignment number. AlignAbsolute keeps left and right from being swapped in
  // right-to-left paragraphs.
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                         Qt::AlignHCenter, Qt::AlignJustify};
  FEditor->setAlignment(kAlign[static_cast<int>(alignment)]);
}

// The ruler measures the first line from the page margin, Qt from the paragraph's left margin, so
// the difference is stored. First 18 and left 36 points give a left margin of 48 and a text indent
// of (18 - 36) * 4 / 3 = -24, a hanging indent. SelectionChange then moves the markers to the
// stored values.
void TMainWindow::ApplyIndents(int firstPoints, int leftPoints, int rightPoints) {
  QTextBlockFormat block;
  block.setLeftMargin(leftPoints * 4 / 3.0);
  block.setTextIndent((firstPoints - leftPoints) * 4 / 3.0);
  block.setRightMargin(rightPoints * 4 / 3.0);
  FEditor->textCursor().mergeBlockFormat(block);
  SelectionChange();
}

// Copies the format at the caret to the ruler, toolbar and status line. FUpdating stays set
// meanwhile, because setChecked and setValue fire the same signals as a user's change and would
// write the format back to the text.
void TMainWindow::SelectionChange() {
  if (FGenerating) return;
  FUpdating = true;
  const QTextCursor cursor = FEditor->textCursor();
  const QTextBlockFormat block = cursor.blockFormat();
  const double left = block.leftMargin() * 3 / 4;
  FRuler->SetIndents(left + block.textIndent() * 3 / 4, left, block.rightMargin() * 3 / 4);
  const TCharFormat f = FromQtFormat(FEditor->currentCharFormat(), FEditor->document()->defaultFont());
  FBold->setChecked(f.Style.Contains(folium::TFontStyle::fsBold));
  FItalic->setChecked(f.Style.Contains(folium::TFontStyle::fsItalic));
  FUnderline->setChecked(f.Style.Contains(folium::TFontStyle::fsUnderline));
  FBullets->setChecked(cursor.currentList() != nullptr);
  // Rounds half sizes up to whole points: 21 half points show as 11, 20 as 10.
  FFontSize->setValue((f.HalfPoints + 1) / 2);
  FFontName->setCurrentText(QString::fromStdU16String(f.Family));
  const Qt::Alignment a = block.alignment();
  // Justified text has no button of its own and falls to 0, the left one.
  const int tag = a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
  FAlign[tag]->setChecked(true);
  FStatusLine->setText(StatusLine());
  FUpdating = false;
}

// Qt counts blocks and positions from 0, so both get 1 added. Line is the paragraph's number,
// which word wrap does not change.
QString TMainWindow::StatusLine() const {
  const QTextCursor cursor = FEditor->textCursor();
  return QString::asprintf("Line: %3d   Col: %3d", cursor.blockNumber() + 1, cursor.positionInBlock() + 1);
}

QString TMainWindow::StatusModified() const { return FStatusModified->text(); }

void TMainWindow::UpdateModified() {
  FStatusModified->setText(FEditor->document()->isModified() ? tr("Modified") : QString());
}

// The Exit action calls close and so arrives here too. ignore keeps the window open when the user
// cancels or the save fails.
void TMainWindow::closeEvent(QCloseEvent* event) {
  if (CheckFileSave())
    event->accept();
  else
    event->ignore();
}

// Qt delivers a drop just to a widget that accepted the drag on entry. Whether the first URL is a
// local file is left to DropFiles.
void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
  if (DropFiles(*event->mimeData())) event->acceptProposedAction();
}

// Uses the first URL and ignores the rest. For a local file the result is true even when the user
// keeps the current text or the load fails, since the drop itself was handled.
bool TMainWindow::DropFiles(const QMimeData& mime) {
  const QList<QUrl> urls = mime.urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
  if (CheckFileSave()) OpenFile(urls.first().toLocalFile());
  return true;
}

}  // namespace styledtext

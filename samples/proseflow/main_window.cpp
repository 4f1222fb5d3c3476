#include "main_window.h"

#include <exception>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <folium/folium.h>

#include "proseflow_document.h"

namespace proseflow {

namespace {

QString SaveDialog(QWidget* parent, const QString& initialPath, const QString& filter) {
  QFileDialog dialog(parent, QObject::tr("Save PDF"), initialPath, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("pdf");
  dialog.selectFile(initialPath);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace

TMainForm::TMainForm(const std::vector<std::u16string>& lines, QWidget* parent)
    : QWidget(parent),
      AskFileName(SaveDialog),
      ShowError([](QWidget* owner, const QString& message) {
        QMessageBox::critical(owner, QString::fromStdU16String(kTitle), message);
      }),
      OpenFile([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      MainText(new QPlainTextEdit(this)),
      Button1(new QPushButton(tr("Generate PDF"), this)) {
  setWindowTitle(QString::fromStdU16String(kTitle));
  setFixedSize(427, 442);

  QStringList text;
  for (const std::u16string& line : lines) text << QString::fromStdU16String(line);
  MainText->setPlainText(text.join('\n'));

  Button1->setDefault(true);
  Button1->setFixedSize(105, 25);
  connect(Button1, &QPushButton::clicked, this, &TMainForm::GeneratePDF);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(9, 8, 9, 10);
  layout->setSpacing(11);
  layout->addWidget(MainText);
  layout->addLayout(buttons);
}

std::vector<std::u16string> TMainForm::MemoLines() const {
  std::vector<std::u16string> lines;
  for (const QString& line : MainText->toPlainText().split('\n')) lines.push_back(line.toStdU16String());
  return lines;
}

void TMainForm::GeneratePDF() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString path =
      AskFileName(this, QDir(documents).filePath("memo.pdf"), tr("PDF Documents (*.pdf);;All Files (*)"));
  if (path.isEmpty()) return;
  try {
    folium::TFolium pdf;
    BuildMemo(MemoLines(), pdf);
    pdf.SetFileName(path.toStdU16String());
    pdf.GenerateToFile();
  } catch (const std::exception& e) {
    ShowError(this, tr("The PDF could not be written to %1:\n%2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    return;
  }
  OpenFile(path);
}

}  // namespace proseflow

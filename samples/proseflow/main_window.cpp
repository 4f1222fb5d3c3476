/*
 * Shows the memo in an editable text area and, on a button click, turns the text as it then stands
 * into a PDF. The constructor joins the given lines with line feeds, MemoLines splits the text at
 * the same character, and GeneratePDF hands the result to BuildMemo through SaveAndOpen.
 */
#include "main_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <folium/folium.h>

#include "proseflow_document.h"

namespace proseflow {

TMainForm::TMainForm(const std::vector<std::u16string>& lines, QWidget* parent)
    : QWidget(parent),
      Desktop(folium::samples::SystemDesktop(QString::fromStdU16String(kTitle))),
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

// Blank lines come back as empty strings, which BuildMemo needs to find the paragraph ends; an
// empty text area gives one empty line.
std::vector<std::u16string> TMainForm::MemoLines() const {
  std::vector<std::u16string> lines;
  for (const QString& line : MainText->toPlainText().split('\n')) lines.push_back(line.toStdU16String());
  return lines;
}

void TMainForm::GeneratePDF() {
  folium::samples::SaveAndOpen(this, Desktop, folium::samples::InDocuments("memo.pdf"), [this](const std::u16string& path) {
    folium::TFolium pdf;
    BuildMemo(MemoLines(), pdf);
    pdf.SetFileName(path);
    pdf.GenerateToFile();
  });
}

}  // namespace proseflow

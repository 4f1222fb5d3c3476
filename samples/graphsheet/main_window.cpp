/*
 * Shows the countries in a grid beside a picture of their bar chart, and saves both as a PDF on
 * request. Building the window loads no data; the first show event does, filling the grid and the
 * country list that drawing the chart and writing the PDF share. If loading fails, an error is
 * shown and the button is disabled, so a PDF is made only from a list that loaded.
 */
#include "main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <unistd.h>

#include <cmath>

#include <folium/folium.h>

using namespace folium;

namespace graphsheet {

namespace {

const char kTitle[] = "Folium Suite Chart Demo";

QString ToQString(const std::u16string& text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

std::filesystem::path ToPath(const QString& text) { return std::filesystem::path(text.toStdString()); }

QString FromPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// Qt works this out from the application object, which must therefore exist before the call.
std::filesystem::path ProgramFolder() { return ToPath(QCoreApplication::applicationDirPath()); }

// Draws the chart into a bitmap of its own size, then copies that pixel by pixel into a Qt image.
QImage RenderChart(const TMetafile& chart) {
  TBitmap raster(chart.GetWidth(), chart.GetHeight());
  chart.Draw(raster);
  QImage image(raster.GetWidth(), raster.GetHeight(), QImage::Format_RGB888);
  for (int y = 0; y < raster.GetHeight(); ++y) {
    const uint8_t* from = raster.ScanLine(y);
    // Rows are fetched one by one because QImage pads each to a multiple of 4 bytes: 345 pixels
    // take 1035 bytes but occupy 1036.
    uchar* to = image.scanLine(y);
    for (int x = 0; x < raster.GetWidth(); ++x) {
      // The bitmap stores blue first and Format_RGB888 red first, so bytes 0 and 2 change places;
      // a plain row copy would swap red and blue.
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return image;
}

TMainForm::TMainForm(std::filesystem::path dataFile, QWidget* parent)
    : QWidget(parent), Desktop(folium::samples::SystemDesktop(kTitle)), FDataFile(std::move(dataFile)) {
  setWindowTitle(kTitle);
  QFont small = font();
  small.setPointSize(8);
  setFont(small);

  auto* dataBox = new QGroupBox;
  dataBox->setFixedSize(308, 369);
  FGrid = new QTableWidget(0, 3);
  FGrid->setHorizontalHeaderLabels({"Name", "Area", "Population"});
  FGrid->setColumnWidth(0, 128);
  FGrid->setColumnWidth(1, 66);
  FGrid->setColumnWidth(2, 66);
  FGrid->verticalHeader()->setDefaultSectionSize(20);
  FGrid->verticalHeader()->hide();
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setAlternatingRowColors(true);
  (new QVBoxLayout(dataBox))->addWidget(FGrid);

  auto* chartBox = new QGroupBox;
  chartBox->setFixedSize(353, 369);
  FChart = new QLabel;
  FChart->setAlignment(Qt::AlignCenter);
  FChart->setStyleSheet("background: white");
  auto* chartLayout = new QVBoxLayout(chartBox);
  chartLayout->setContentsMargins(4, 4, 4, 4);  // the chart is 345 pixels wide
  chartLayout->addWidget(FChart);

  FGenerate = new QPushButton("Generate PDF");
  connect(FGenerate, &QPushButton::clicked, this, &TMainForm::GeneratePdf);

  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(5);
  boxes->addWidget(dataBox);
  boxes->addWidget(chartBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FGenerate);
  // The boxes and the button were created without a parent; joining this layout makes them
  // children of the window, which then deletes them.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 8);
  layout->addLayout(boxes);
  layout->addLayout(buttons);
  resize(678, 421);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window hidden and shown again gets another show event; the flag keeps the data from being
  // loaded twice.
  if (!FConnected) ConnectData();
}

void TMainForm::ConnectData() {
  // Set before anything can fail, so a failed load is reported once and not retried at the next
  // show.
  FConnected = true;
  std::filesystem::path file = FDataFile;
  if (file.empty()) {
    file = FindDataFile(ProgramFolder());
    if (file.empty()) {
      FGenerate->setEnabled(false);
      Desktop.ShowError(this, QString("File \"%1\" not found.").arg(kDataFileName));
      return;
    }
  } else if (std::error_code error; !std::filesystem::is_regular_file(file, error)) {
    FGenerate->setEnabled(false);
    Desktop.ShowError(this, QString("File \"%1\" not found.").arg(FromPath(file)));
    return;
  }
  try {
    FCountries = LoadCountries(file);
  } catch (const EFolium& e) {
    FGenerate->setEnabled(false);
    Desktop.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // The rows must exist first, since setItem ignores a row outside the table.
  FGrid->setRowCount(int(FCountries.size()));
  for (size_t i = 0; i < FCountries.size(); ++i) {
    const TCountry& c = FCountries[i];
    const int row = int(i);
    FGrid->setItem(row, 0, new QTableWidgetItem(ToQString(c.Name)));
    for (int col = 1; col <= 2; ++col) {
      auto* item = new QTableWidgetItem(ToQString(GroupDigits(col == 1 ? c.Area : c.Population)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The grid takes ownership of the item.
      FGrid->setItem(row, col, item);
    }
  }
  // The numbers get the room their values need, the names what is left.
  FGrid->resizeColumnToContents(1);
  FGrid->resizeColumnToContents(2);
  // The viewport excludes the frame and any vertical scroll bar. With 270 pixels there and number
  // columns of 70 and 75, the names get 125; at 80 or less they keep the constructor's 128.
  const int rest = FGrid->viewport()->width() - FGrid->columnWidth(1) - FGrid->columnWidth(2);
  if (rest > 80) FGrid->setColumnWidth(0, rest);

  TMetafile chart;
  DrawBarChart(chart, FCountries);
  FChartImage = RenderChart(chart);
  FChart->setPixmap(QPixmap::fromImage(FChartImage));
}

void TMainForm::GeneratePdf() {
  // The dialog starts in the program's folder when it may be written, else in
  // the home folder.
  const std::filesystem::path programFolder = ProgramFolder();
  const QString folder = access(programFolder.c_str(), W_OK) == 0 ? FromPath(programFolder) : QDir::homePath();
  folium::samples::SaveAndOpen(this, Desktop, folder + "/Folium Chart Demo.pdf", [&](const std::u16string& path) {
    TFolium pdf;
    // Uses the list loaded at the first show, so later edits to the CSV file don't reach the PDF.
    // The chart is drawn anew, not taken from the window's raster image.
    BuildChartDocument(FCountries, programFolder, pdf);
    pdf.SetFileName(path);
    pdf.GenerateToFile();
  });
}

}  // namespace graphsheet

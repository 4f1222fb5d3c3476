#pragma once
// graphsheet's window: the countries in a grid on the left, their bar chart on
// the right, and the "Generate PDF" button below.

#include <filesystem>
#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

#include "graphsheet_document.h"
#include "sample_desktop.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace folium {
class TMetafile;
}

namespace graphsheet {

// The chart as the window shows it: the metafile rasterised by the library,
// with its texts drawn over it.
QImage RenderChart(const folium::TMetafile& chart);

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // dataFile: the CSV file to show; empty to look for country.csv from the
  // program's folder.
  explicit TMainForm(std::filesystem::path dataFile = {}, QWidget* parent = nullptr);

  // The save prompt, error box and viewer the window uses; the desktop's own
  // unless a test replaces them.
  folium::samples::TDesktop Desktop;

  // Reads the data into the grid and the chart (done when the window is first
  // shown). Without the data the error is shown and the button disabled.
  void ConnectData();
  // The "Generate PDF" button's action.
  void GeneratePdf();

  QPushButton* GenerateButton() const { return FGenerate; }
  QTableWidget* Grid() const { return FGrid; }
  const QImage& ChartImage() const { return FChartImage; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::filesystem::path FDataFile;
  std::vector<TCountry> FCountries;
  bool FConnected = false;
  QTableWidget* FGrid = nullptr;
  QLabel* FChart = nullptr;
  QImage FChartImage;
  QPushButton* FGenerate = nullptr;
};

// The program's own folder.
std::filesystem::path ProgramFolder();

}  // namespace graphsheet

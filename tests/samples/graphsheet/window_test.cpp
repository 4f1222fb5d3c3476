/*
 * Drives the chart sample's main window as a user would and checks its grid, its chart image, the
 * PDF it writes and the errors it reports. A recorder takes the place of the desktop services, so
 * the save prompt returns a prepared answer, and messages and opened files end up in lists that
 * the tests read. The answer has to be set before the button is clicked, because the click runs
 * the whole generation before it returns.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <string>

#include "desktop_recorder.h"
#include "support/test_support.h"

namespace graphsheet {
namespace {

namespace fs = std::filesystem;

// The window over the shipped data, with the desktop's dialogs replaced.
struct TWindow {
  explicit TWindow(fs::path data = fs::path(GRAPHSHEET_DATA_DIR) / kDataFileName) : Form(std::move(data)) {
    // Form is already constructed here, so the recorder catches an error about the data only if it
    // is reported after this point; attaching has to come before show().
    Desktop.Attach(Form.Desktop);
    Form.show();
  }
  TMainForm Form;
  folium::samples::TDesktopRecorder Desktop;
  // Short names for the recorder's fields. They are references, so they must be declared after
  // Desktop, and they show whatever has been recorded so far.
  QStringList& Errors = Desktop.Errors;
  QStringList& Opened = Desktop.Opened;
  QString& Suggested = Desktop.AskedPath;
  QString& Answer = Desktop.Answer;
};

TEST(GraphsheetWindow, ShowsTheGridAndTheChart) {
  TWindow w;
  EXPECT_TRUE(w.Errors.isEmpty()) << w.Errors.join("\n").toStdString();
  EXPECT_EQ(w.Form.windowTitle(), "Folium Suite Chart Demo");
  QTableWidget* grid = w.Form.Grid();
  ASSERT_EQ(grid->rowCount(), 8);
  EXPECT_EQ(grid->item(0, 0)->text(), "China");
  EXPECT_EQ(grid->item(0, 1)->text(), "9 596 961");
  EXPECT_EQ(grid->item(7, 0)->text(), QString::fromUtf8("Côte d'Ivoire"));
  // The chart: white ground, the first bar in its colour, and text drawn.
  const QImage& chart = w.Form.ChartImage();
  ASSERT_EQ(chart.size(), QSize(kChartWidth, kChartHeight));
  int bar = 0, dark = 0;
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      const QColor c = chart.pixelColor(x, y);
      // The bar must match exactly, while dark allows a range because smoothed text has few pure
      // black pixels. Both are lower bounds, which leaves room for small changes in the drawing.
      bar += c == QColor(31, 119, 180);
      dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
    }
  EXPECT_GT(bar, 1000);
  EXPECT_GT(dark, 300);
  EXPECT_TRUE(w.Form.GenerateButton()->isEnabled());
  EXPECT_EQ(w.Form.GenerateButton()->text(), "Generate PDF");
}

TEST(GraphsheetWindow, GeneratesThePdfChosenAndOpensIt) {
  folium::test::UseTestFonts();
  TWindow w;
  const std::string out = folium::test::ScratchFile("from-window");  // no extension: ".pdf" is added
  w.Answer = QString::fromStdString(out);
  w.Form.GenerateButton()->click();
  EXPECT_TRUE(w.Errors.isEmpty()) << w.Errors.join("\n").toStdString();
  EXPECT_TRUE(w.Suggested.endsWith("/Folium Chart Demo.pdf")) << w.Suggested.toStdString();
  // The recorded name carries the added extension, so the file opened is the one written and not
  // the bare answer.
  ASSERT_EQ(w.Opened, QStringList{QString::fromStdString(out + ".pdf")});
  folium::test::ExpectQpdfCheck(out + ".pdf");
  const std::string text = folium::test::Run({"pdftotext", "-layout", out + ".pdf", "-"}).Output;
  EXPECT_NE(text.find("9 596 961"), std::string::npos);
  EXPECT_NE(text.find("Bar Chart"), std::string::npos);
}

TEST(GraphsheetWindow, CancellingWritesNothing) {
  TWindow w;
  // Files in the dialog's folder stay as they are.
  const fs::path folder = ProgramFolder();
  const fs::path kept = folder / "cancel-keeps-this";
  folium::test::WriteFile(kept.string(), "x");
  // An empty answer is how the prompt reports a cancel.
  w.Answer.clear();
  w.Form.GenerateButton()->click();
  EXPECT_TRUE(w.Suggested.endsWith("/Folium Chart Demo.pdf")) << w.Suggested.toStdString();
  // The suggested name must not be used as a fallback when the answer is empty.
  EXPECT_FALSE(fs::exists(w.Suggested.toStdString()));
  EXPECT_EQ(folium::test::ReadFile(kept.string()), "x");
  EXPECT_TRUE(w.Opened.isEmpty());
  EXPECT_TRUE(w.Errors.isEmpty());
}

TEST(GraphsheetWindow, MissingOrBadDataDisablesTheButton) {
  const fs::path folder = folium::test::ScratchDir();
  {
    TWindow w(folder / "none.csv");
    ASSERT_EQ(w.Errors.size(), 1);
    EXPECT_EQ(w.Errors[0].toStdString(), "File \"" + (folder / "none.csv").string() + "\" not found.");
    EXPECT_FALSE(w.Form.GenerateButton()->isEnabled());
  }
  {
    folium::test::WriteFile((folder / "bad.csv").string(), "Name,Area,Population\nA,1,2\nB,2\n");
    TWindow w(folder / "bad.csv");
    ASSERT_EQ(w.Errors.size(), 1);
    EXPECT_EQ(w.Errors[0], "bad.csv, line 3: the row has no \"Population\" value");
    EXPECT_FALSE(w.Form.GenerateButton()->isEnabled());
    // Row A is valid, yet it is not shown: one bad row rejects the whole table.
    EXPECT_EQ(w.Form.Grid()->rowCount(), 0);
  }
}

}  // namespace
}  // namespace graphsheet

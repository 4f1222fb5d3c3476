// The invoice sample: its window driven offscreen, its list view's colours, and
// its document read back by poppler.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include <folium/folium.h>

#include "desktop_recorder.h"
#include "invoicer_document.h"
#include "main_window.h"
#include "support/test_support.h"

namespace invoicer {
namespace {

// Without -layout, pdftotext writes the table's cells on lines of their own, which is what HasLine
// relies on.
std::string PdfText(const std::string& pdf) { return folium::test::Run({"pdftotext", pdf, "-"}).Output; }

// Matches whole lines, so "Price" is not found inside a longer line. The line feed put in front
// lets the first line match too; a last line without a line end would not match.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The backgrounds met going down the page at x: W white, B the header's blue,
// G the stripes' grey; lines and text in between are left out and repeats
// merged.
std::string Backgrounds(const std::string& pdf, int x) {
  const folium::test::TRaster page = folium::test::RenderPage(pdf, 1);
  std::string bands;
  for (int y = 0; y < page.Height; ++y) {
    const unsigned pixel = page.Pixel(x, y);
    const char band = folium::test::Near(pixel, 0xFFFFFF, 2)   ? 'W'
                      : folium::test::Near(pixel, 0xA6CAF0, 2) ? 'B'
                      : folium::test::Near(pixel, 0xE0E0E0, 2) ? 'G'
                                                                : 0;
    // A pixel of another colour gives 0 and is skipped without ending the band, so white, a black
    // rule and white again add a single W.
    if (band && (bands.empty() || bands.back() != band)) bands += band;
  }
  return bands;
}

class InvoicerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folium::test::UseTestFonts();
    // Done here, when both members exist; form is constructed before desktop, so its constructor
    // cannot use the recorder.
    desktop.Attach(form.Desktop);
  }
  // Takes the way a user would, through the button. The click returns once the invoice is written,
  // so the error list and the file can be checked straight after it.
  std::string Generate() {
    const std::string path = folium::test::ScratchFile("invoice.pdf");
    desktop.Answer = QString::fromStdString(path);
    form.Button->click();
    EXPECT_TRUE(desktop.Errors.isEmpty()) << desktop.Errors.join("\n").toStdString();
    folium::test::ExpectQpdfCheck(path);
    return path;
  }
  TMainForm form{SampleInvoice().Items};
  folium::samples::TDesktopRecorder desktop;
};

TEST_F(InvoicerWindow, GeneratesTheInvoiceWithStripesAndTotals) {
  form.show();
  const std::string path = Generate();
  EXPECT_EQ(desktop.Asked, 1);
  // The prompt is offered a default name; the file is written to the answer instead.
  EXPECT_TRUE(desktop.AskedPath.endsWith("/invoice.pdf")) << desktop.AskedPath.toStdString();
  EXPECT_EQ(desktop.AskedFilter, "PDF Documents (*.pdf);;All Files (*)");
  EXPECT_EQ(desktop.Opened, QStringList{desktop.Answer});

  const std::string text = PdfText(path);
  for (const char* line : {"Invoice No. #1", "Name:", "Margaret Hale", "E-mail Address:", "m.hale@example.com",
                           "Product Name", "Price", "USD", "EURO", "Colour production printer", "14 575.00",
                           "12 055.42", "Total:", "82 560.00", "68 287.84"})
    EXPECT_TRUE(HasLine(text, line)) << line << " not in\n" << text;
  // Down the product column's empty right side: the blue header row, then ten
  // rows, every second one grey, then the total row.
  EXPECT_EQ(Backgrounds(path, 250), "WBWGWGWGWGWGW");
}

TEST_F(InvoicerWindow, TheFieldsAsEditedGoIntoTheInvoice) {
  // The "#" belongs to the document's own text and not to the field, so an empty number still
  // leaves it on the first line.
  form.InvoiceNumber->clear();
  form.Name->setText("Rosa Lindqvist");
  const std::string text = PdfText(Generate());
  EXPECT_EQ(text.substr(0, text.find('\n')), "Invoice No. #");
  EXPECT_TRUE(HasLine(text, "Rosa Lindqvist")) << text;
}

TEST_F(InvoicerWindow, CancellingThePromptWritesNothing) {
  desktop.Answer.clear();
  form.GenerateInvoice();
  EXPECT_EQ(desktop.Asked, 1);
  // Looks for any entry at all, so a temporary or half-written file would fail the test as well.
  EXPECT_TRUE(std::filesystem::is_empty(folium::test::ScratchDir()));
  EXPECT_TRUE(desktop.Errors.isEmpty());
  EXPECT_TRUE(desktop.Opened.isEmpty());
}

TEST_F(InvoicerWindow, AFailedGenerationIsReportedAndNothingOpened) {
  // The folder does not exist, so the file cannot be created. The failure has to reach ShowError
  // as a message; an exception leaving GenerateInvoice would fail the test.
  desktop.Answer = QString::fromStdString(folium::test::ScratchFile("missing-folder/invoice.pdf"));
  form.GenerateInvoice();
  ASSERT_EQ(desktop.Errors.size(), 1);
  EXPECT_TRUE(desktop.Errors[0].contains("missing-folder/invoice.pdf")) << desktop.Errors[0].toStdString();
  EXPECT_TRUE(desktop.Opened.isEmpty());
}

TEST_F(InvoicerWindow, TheListDrawsStripesAndABoldTotalRow) {
  form.show();
  QTableWidget& list = *form.ItemsListView;
  // Ten items and the total row. Asserted, because the cells read below must exist.
  ASSERT_EQ(list.rowCount(), 11);
  EXPECT_EQ(list.item(10, 0)->text(), "Total:");
  EXPECT_EQ(list.item(10, 1)->text(), "82 560.00");
  EXPECT_EQ(list.item(10, 2)->text(), "68 287.84");
  EXPECT_TRUE(list.item(10, 0)->font().bold());

  // What the list shows: the colour at the right end of each row's name cell.
  const QImage shown = list.viewport()->grab().toImage();
  // visualRect counts from the viewport's corner, which is why the viewport alone was grabbed.
  // Sampling 4 pixels in from the right edge keeps clear of the grid line and of the name at the
  // left.
  const auto colour = [&](int row) {
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    return shown.pixelColor(cell.right() - 4, cell.center().y()).name();
  };
  for (int row = 0; row < 10; ++row) EXPECT_EQ(colour(row), row % 2 ? "#e0e0e0" : "#ffffff") << "row " << row;
  EXPECT_EQ(colour(10), "#808080");
}

// Rounding comes before grouping: 999.999 becomes 1000.00 and then gains its space. 0.004 rounds
// down to "0.00", and the minus sign is not counted as a digit in "-1 234.50".
TEST(InvoicerAmounts, GroupThousandsWithSpacesAndKeepTwoDecimals) {
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {
      {82560, u"82 560.00"},    {ToEuro(82560), u"68 287.84"}, {665, u"665.00"},   {0, u"0.00"},
      {0.004, u"0.00"},         {999.999, u"1 000.00"},        {1234567, u"1 234 567.00"},
      {-1234.5, u"-1 234.50"},  {100000, u"100 000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatAmount(c.value), c.text) << c.value;
}

TEST(InvoicerAmounts, SampleItemsRepeatToTheCountAsked) {
  EXPECT_EQ(TotalUsd(SampleInvoice().Items), 82560);
  const TInvoice many = SampleInvoice(25);
  ASSERT_EQ(many.Items.size(), 25u);
  EXPECT_EQ(many.Items[20].Name, many.Items[0].Name);
  // 25 items are the ten samples twice and then the first five again: 165120 + 48170 = 213290. The
  // sums are whole numbers, which a double holds exactly, so comparing for equality works.
  EXPECT_EQ(TotalUsd(many.Items), 2 * 82560 + 14575 + 10655 + 8060 + 7490 + 7390);
}

}  // namespace
}  // namespace invoicer

// pagesetup: a letter-like document whose margins measure from the paper's
// edge, with a first page that has a header of its own, followed by a
// landscape section for a wide table and a portrait section again.
//
//   pagesetup OUT.pdf
//
// The landscape section has its own page set-up, so its header and footer
// are cells of its own, laid out for its width.

#include <cstdio>
#include <string>

#include <folium/folium.h>

using namespace folium;

namespace {

TFont Font(int32_t size, TFontStyles style = {}, int32_t color = 0) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

// A running band: small grey text.
void Running(TRenderCell* cell, std::u16string_view text, TRenderTextAlign align) {
  cell->AddText(text, Font(8, TFontStyle::fsItalic, 0x808080), align);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: pagesetup OUT.pdf\n");
    return 2;
  }
  try {
    TFolium pdf;
    pdf.SetPdfTitle(u"Page set-up");
    // 20 mm from the paper's edge on every side, 6 mm between body and bands.
    TFoliumPageInfo& page = pdf.GetPageInfo();
    page.SetEdgeMargins(true);
    page.SetBandSpacing(6);
    page.SetMarginLeft(20);
    page.SetMarginRight(20);
    page.SetMarginTop(20);
    page.SetMarginBottom(20);

    TFoliumDocument& doc = pdf.GetDocument();
    Running(doc.GetHeader(), u"Annual review", rtaRight);
    Running(doc.GetFooter(), u"Page @PAGE@ of @PAGES@", rtaCenter);
    // The first page: a letterhead instead of the running header.
    doc.GetFirstHeader()->AddText(u"Folium Ltd \u00b7 1 Example Street \u00b7 Leafton", Font(10, TFontStyle::fsBold),
                                  rtaCenter);

    TRenderCell* intro = doc.GetSection(0);
    intro->AddParagraph()->AddText(u"Annual review", Font(22, TFontStyle::fsBold));
    std::u16string text;
    for (int i = 0; i < 12; ++i)
      text += u"The year brought steady growth in every region, and the figures that follow show where. ";
    for (int p = 0; p < 8; ++p) intro->AddParagraph()->AddText(text, Font(11), rtaJustify);

    // A landscape section for the wide table, 15 mm margins all round.
    TFoliumPageInfo wide;
    page.AssignTo(wide);
    wide.SetOrientation(poLandscape);
    wide.SetMarginLeft(15);
    wide.SetMarginRight(15);
    wide.SetMarginTop(15);
    wide.SetMarginBottom(15);
    doc.SetSectionPage(1, wide);
    Running(doc.GetSectionHeader(1), u"Annual review: figures", rtaRight);
    Running(doc.GetSectionFooter(1), u"Page @PAGE@ of @PAGES@", rtaCenter);
    Running(doc.GetSectionFirstHeader(1), u"Figures by region and month (landscape)", rtaRight);
    TRenderCell* figures = doc.GetSection(1);
    figures->AddParagraph()->AddText(u"Figures by region", Font(16, TFontStyle::fsBold));
    const int32_t room = MillimetresToPoints(wide.GetWidth() - 30);
    const int32_t month = room / 14;
    std::vector<int32_t> widths(13, month);
    widths[0] = room - 12 * month;
    auto table = std::make_unique<TRenderTable>(widths);
    table->Border = 1;
    table->Padding = TRect{3, 2, 3, 2};
    table->HasHeader = true;
    const char16_t* months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    TRenderRow* head = table->AddRow();
    head->GetCell(0)->AddText(u"Region", Font(9, TFontStyle::fsBold));
    for (int m = 0; m < 12; ++m) head->GetCell(m + 1)->AddText(months[m], Font(9, TFontStyle::fsBold), rtaRight);
    for (int r = 0; r < 40; ++r) {
      TRenderRow* row = table->AddRow();
      row->GetCell(0)->AddText(u"Region " + Utf8ToWide(std::to_string(r + 1)), Font(9));
      for (int m = 0; m < 12; ++m)
        row->GetCell(m + 1)->AddText(Utf8ToWide(std::to_string(100 + (r * 37 + m * 11) % 90)), Font(9), rtaRight);
    }
    figures->AddParagraph()->AddItem(0, 0, std::move(table));

    TRenderCell* closing = doc.GetSection(2);
    closing->AddParagraph()->AddText(u"Outlook", Font(16, TFontStyle::fsBold));
    closing->AddParagraph()->AddText(text, Font(11), rtaJustify);

    pdf.SetFileName(Utf8ToWide(argv[1]));
    pdf.GenerateToFile();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "pagesetup: %s\n", e.what());
    return 1;
  }
  return 0;
}

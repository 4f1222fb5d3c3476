// barcodes: a shipping label with a QR code, a Code 128 and an EAN-13, and a
// table of products whose cells hold barcodes.
//
//   barcodes OUT.pdf
//
// Each barcode is a vector block of the size asked for, its quiet zone
// included; a value the symbology cannot carry is an EFolium naming why.

#include <cstdio>
#include <string>

#include <folium/folium.h>

using namespace folium;

namespace {

TFont Font(int32_t size, TFontStyles style = {}) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  font.SetStyle(style);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: barcodes OUT.pdf\n");
    return 2;
  }
  try {
    TFolium pdf;
    pdf.SetPdfTitle(u"Barcodes");
    TRenderCell* section = pdf.GetDocument().GetSection(0);
    section->AddParagraph()->AddText(u"Shipping label", Font(16, TFontStyle::fsBold));

    // A QR code 90 points square, then a Code 128 of the parcel number, 200 x 50.
    section->AddParagraph()->AddItem(0, 0, NewBarcode(TBarcodeType::kQr, "https://example.com/parcel/7781", 90, 90));
    section->AddParagraph()->AddText(u"Parcel", Font(10));
    section->AddParagraph()->AddItem(0, 0, NewBarcode(TBarcodeType::kCode128, "PARCEL-7781-X", 200, 50));

    // Products: a row each, the EAN-13 in the last cell (12 digits: the
    // check digit is added).
    section->AddParagraph()->AddText(u"Products", Font(14, TFontStyle::fsBold));
    const char* const products[][2] = {{"Tea, green, 100 g", "400638133393"}, {"Coffee, 250 g", "590123412345"}};
    auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{200, 170});
    table->Border = 1;
    table->Padding = TRect{4, 4, 4, 4};
    for (int32_t r = 0; r < 2; ++r) {
      table->GetCells(0, r)->AddText(Utf8ToWide(products[r][0]), Font(10));
      table->GetCells(1, r)->AddItem(0, 0, NewBarcode(TBarcodeType::kEan13, products[r][1], 150, 80));
    }
    section->AddParagraph()->AddItem(0, 0, std::move(table));

    pdf.SetFileName(Utf8ToWide(argv[1]));
    pdf.GenerateToFile();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "barcodes: %s\n", e.what());
    return 1;
  }
  return 0;
}

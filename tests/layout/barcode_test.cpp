/*
 * Checks barcodes from value to block. The check digit is tested alone, then the grid of modules
 * that EncodeBarcode returns, then the errors for values a symbology cannot hold, and last the
 * size of the finished layout block. The grid is judged by its dimensions, its light margins and
 * its first dark module, not by decoding it.
 */
#include <folium/layout/barcode.h>

#include <gtest/gtest.h>

#include <string>

#include <folium/layout/image.h>

#include "support/test_support.h"

namespace folium {
namespace {

// Digits weigh 1 and 3 in turn from the left, and the check digit fills the sum up to a multiple
// of ten. 400638133393 sums to 89, so it gets 1; all zeros sum to 0 and get 0, not 10.
TEST(Barcode, Ean13CheckDigits) {
  const struct {
    const char* digits;
    char check;
  } cases[] = {{"400638133393", '1'}, {"590123412345", '7'}, {"000000000000", '0'}, {"978020137962", '4'}};
  for (const auto& c : cases) EXPECT_EQ(Ean13CheckDigit(c.digits), c.check) << c.digits;
}

// The symbol's modules with its quiet zone: light margins of the standard
// width, dark modules where the symbol starts.
TEST(Barcode, SymbolsCarryTheirQuietZones) {
  const struct {
    TBarcodeType type;
    const char* value;
    int32_t columns, rows, quietLeft, quietRight;
  } cases[] = {
      {TBarcodeType::kQr, "x", 21 + 8, 21 + 8, 4, 4},             // version 1
      {TBarcodeType::kEan13, "400638133393", 95 + 18, 1, 11, 7},   // 95 modules
      {TBarcodeType::kEan13, "4006381333931", 95 + 18, 1, 11, 7},  // the same, check digit given
      {TBarcodeType::kCode128, "AB12", 0, 1, 10, 10},              // width depends on the code sets
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const TBarcodeModules m = EncodeBarcode(c.type, c.value);
    // Zero columns in a case means the width is not checked.
    if (c.columns != 0) {
      EXPECT_EQ(m.Columns, c.columns);
    }
    EXPECT_EQ(m.Rows, c.rows);
    // Asserted before IsDark reads the grid, which holds one entry per module, row by column: 29 *
    // 29 for the QR case.
    ASSERT_EQ(m.Dark.size(), static_cast<size_t>(m.Columns) * static_cast<size_t>(m.Rows));
    for (int32_t row = 0; row < m.Rows; ++row) {
      for (int32_t x = 0; x < c.quietLeft; ++x) EXPECT_FALSE(m.IsDark(x, row)) << x;
      for (int32_t x = m.Columns - c.quietRight; x < m.Columns; ++x) EXPECT_FALSE(m.IsDark(x, row)) << x;
    }
    // Every symbol starts with a dark module (a finder pattern, a start bar or a guard bar).
    EXPECT_TRUE(m.IsDark(c.quietLeft, c.rows == 1 ? 0 : c.quietLeft));
  }
}

// An EAN-13 value must have the right length, digits only and, with 13 digits, a matching last
// one: 4006381333932 fails because the digit should be 1. The long QR value has 3001 characters,
// more than the largest symbol holds as bytes.
TEST(Barcode, ValuesASymbologyCannotCarryAreRefused) {
  const struct {
    TBarcodeType type;
    std::string value;
    const char* says;
  } cases[] = {
      {TBarcodeType::kEan13, "40063813339", "12 digits, or 13"},
      {TBarcodeType::kEan13, "40063813339312", "12 digits, or 13"},
      {TBarcodeType::kEan13, "4006381333932", "wrong check digit"},
      {TBarcodeType::kEan13, "40063813339a", "12 digits, or 13"},
      {TBarcodeType::kCode128, "", "needs a value"},
      {TBarcodeType::kCode128, "caf\xC3\xA9", "printable ASCII"},
      {TBarcodeType::kQr, "", "needs a value"},
      {TBarcodeType::kQr, std::string(3000, '7') + "x", "does not fit in a QR code"},
  };
  for (const auto& c : cases) {
    try {
      EncodeBarcode(c.type, c.value);
      // Reached only when nothing was thrown. Without it, an accepted value would pass unnoticed.
      ADD_FAILURE() << c.value << " was accepted";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kInvalidArgument);
      // The error code is the same for every case, so the text is what shows which rule refused
      // the value.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // The value is fine here; the zero width alone is refused.
  EXPECT_EQ(test::ErrorCodeOf([] { NewBarcode(TBarcodeType::kQr, "x", 0, 10); }), TErrorCode::kInvalidArgument);
}

TEST(Barcode, BlocksHaveTheSizeAskedFor) {
  const auto qr = NewBarcode(TBarcodeType::kQr, "https://example.com", 80, 80);
  EXPECT_EQ(qr->GetWidth(), 80);
  EXPECT_EQ(qr->GetHeight(), 80);
  const auto bars = NewBarcode(TBarcodeType::kCode128, "ABC-123", 200, 40);
  EXPECT_EQ(bars->GetWidth(), 200);
  EXPECT_EQ(bars->GetHeight(), 40);
}

}  // namespace
}  // namespace folium

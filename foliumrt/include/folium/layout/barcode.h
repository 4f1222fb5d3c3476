#pragma once
// Barcodes in the layout: a QR code, a Code 128 or an EAN-13 symbol drawn as
// vector shapes (dark modules on a white ground) into a box of points that
// includes the symbol's quiet zone, so a reader finds it wherever it stands.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/export.h>

namespace folium {

class TRenderImage;

enum class TBarcodeType : uint8_t {
  kQr,       // QR code (libqrencode), error correction level M, any UTF-8 text
  kCode128,  // Code 128 (libzint), ASCII text
  kEan13,    // EAN-13 (libzint): 12 digits, or 13 with the right check digit
};

// A symbol's modules, quiet zone included: Columns x Rows, row by row, true
// for dark. A linear symbol has one row; its bars run the box's full height.
struct FOLIUM_API TBarcodeModules {
  int32_t Columns = 0;
  int32_t Rows = 0;
  std::vector<bool> Dark;
  bool IsDark(int32_t column, int32_t row) const {
    return Dark[static_cast<size_t>(row) * static_cast<size_t>(Columns) + static_cast<size_t>(column)];
  }
};

// Encodes value. A value the symbology cannot carry (empty text, an EAN-13
// that is not 12 or 13 digits or whose check digit is wrong, text outside
// ASCII for Code 128, more than a QR code holds) raises EFolium
// (kInvalidArgument) saying why.
FOLIUM_API TBarcodeModules EncodeBarcode(TBarcodeType type, std::string_view value);

// The check digit an EAN-13 of these 12 digits ends with.
FOLIUM_API char Ean13CheckDigit(std::string_view twelveDigits);

// A layout block of width x height points showing the symbol of value, quiet
// zone included (a QR code stays square: it is centred in a box of another
// shape). Errors as EncodeBarcode.
FOLIUM_API std::unique_ptr<TRenderImage> NewBarcode(TBarcodeType type, std::string_view value, int32_t width,
                                                    int32_t height);

}  // namespace folium

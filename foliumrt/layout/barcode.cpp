#include <folium/layout/barcode.h>

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <string>

#include <folium/core/exception.h>
#include <folium/layout/image.h>
#include <folium/platform/emf_objects.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>

namespace folium {
namespace {

// Quiet zones in modules: 4 around a QR code; 10 on each side of Code 128;
// 11 before and 7 after an EAN-13, as their standards ask.
constexpr int32_t kQrQuiet = 4;
constexpr int32_t kCode128Quiet = 10;
constexpr int32_t kEanQuietLeft = 11;
constexpr int32_t kEanQuietRight = 7;

// Logical units of the picture per module.
constexpr int32_t kModuleUnits = 8;

[[noreturn]] void Refuse(const std::string& why) { throw EFolium(TErrorCode::kInvalidArgument, why); }

TBarcodeModules EncodeQr(std::string_view value) {
  const std::string text(value);
  if (text.empty()) Refuse("A QR code needs a value");
  if (text.find('\0') != std::string::npos) Refuse("A QR code's value cannot hold a NUL character");
  // Eight-bit mode keeps the UTF-8 bytes as they are, whatever characters they hold.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code)
    Refuse("The value does not fit in a QR code (" + std::to_string(text.size()) + " bytes; at most 2331 are held)");
  TBarcodeModules m;
  m.Columns = m.Rows = code->width + 2 * kQrQuiet;
  m.Dark.assign(static_cast<size_t>(m.Columns) * static_cast<size_t>(m.Rows), false);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        m.Dark[static_cast<size_t>(y + kQrQuiet) * static_cast<size_t>(m.Columns) + static_cast<size_t>(x + kQrQuiet)] =
            true;
  return m;
}

// A linear symbol from zint: its one row of modules between the quiet zones.
TBarcodeModules EncodeLinear(int symbology, std::string_view value, int32_t quietLeft, int32_t quietRight,
                             const char* name) {
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
  if (!symbol) throw EFolium(TErrorCode::kSystem, "Cannot make a barcode symbol");
  symbol->symbology = symbology;
  symbol->show_hrt = 0;
  symbol->input_mode = DATA_MODE;
  const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(value.data()),
                                     static_cast<int>(value.size()));
  if (result >= ZINT_ERROR) Refuse(std::string("The value cannot be a ") + name + ": " + symbol->errtxt);
  if (symbol->rows != 1) Refuse(std::string("The value cannot be a ") + name + " of one row");
  TBarcodeModules m;
  m.Columns = symbol->width + quietLeft + quietRight;
  m.Rows = 1;
  m.Dark.assign(static_cast<size_t>(m.Columns), false);
  for (int x = 0; x < symbol->width; ++x)
    if ((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1) m.Dark[static_cast<size_t>(x + quietLeft)] = true;
  return m;
}

TBarcodeModules EncodeCode128(std::string_view value) {
  if (value.empty()) Refuse("A Code 128 barcode needs a value");
  for (const char c : value)
    if (static_cast<unsigned char>(c) > 0x7E || static_cast<unsigned char>(c) < 0x20)
      Refuse("A Code 128 barcode carries printable ASCII characters only, not \"" + std::string(value) + "\"");
  return EncodeLinear(BARCODE_CODE128, value, kCode128Quiet, kCode128Quiet, "Code 128 barcode");
}

TBarcodeModules EncodeEan13(std::string_view value) {
  const bool digits = std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (value.size() != 12 && value.size() != 13))
    Refuse("An EAN-13 is 12 digits, or 13 with its check digit, not \"" + std::string(value) + "\"");
  if (value.size() == 13 && Ean13CheckDigit(value.substr(0, 12)) != value[12])
    Refuse("The EAN-13 \"" + std::string(value) + "\" has the wrong check digit: " + std::string(value.substr(0, 12)) +
           " ends with " + Ean13CheckDigit(value.substr(0, 12)));
  // zint checks a 13th digit itself, and takes 12 as needing one.
  return EncodeLinear(BARCODE_EANX, value.substr(0, 12), kEanQuietLeft, kEanQuietRight, "EAN-13");
}

}  // namespace

char Ean13CheckDigit(std::string_view twelveDigits) {
  int sum = 0;
  for (size_t i = 0; i < twelveDigits.size() && i < 12; ++i) sum += (twelveDigits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

TBarcodeModules EncodeBarcode(TBarcodeType type, std::string_view value) {
  switch (type) {
    case TBarcodeType::kQr:
      return EncodeQr(value);
    case TBarcodeType::kCode128:
      return EncodeCode128(value);
    case TBarcodeType::kEan13:
      return EncodeEan13(value);
  }
  Refuse("Unknown barcode type");
}

std::unique_ptr<TRenderImage> NewBarcode(TBarcodeType type, std::string_view value, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0)
    Refuse("A barcode needs a width and a height above 0, not " + std::to_string(width) + " x " +
           std::to_string(height));
  const TBarcodeModules m = EncodeBarcode(type, value);
  // The picture: a white ground over the whole box (so the quiet zone is
  // light on any background) and one path of the dark modules, each run of
  // dark modules in a row one rectangle, filled at once so that neighbouring
  // runs show no seam. A linear symbol's single row is as tall as the box; a
  // QR code's modules are square, the code centred.
  const bool linear = m.Rows == 1;
  int32_t unitsX = kModuleUnits, unitsY = kModuleUnits;
  int32_t pictureWidth = m.Columns * kModuleUnits;
  int32_t pictureHeight = m.Rows * kModuleUnits;
  int32_t offsetX = 0, offsetY = 0;
  if (linear) {
    // Module columns keep their width; the height follows the box's shape.
    pictureHeight = std::max<int32_t>(1, static_cast<int32_t>(static_cast<int64_t>(pictureWidth) * height / width));
    unitsY = pictureHeight;
  } else if (width > height) {
    pictureWidth = static_cast<int32_t>(static_cast<int64_t>(pictureHeight) * width / height);
    offsetX = (pictureWidth - m.Columns * kModuleUnits) / 2;
  } else if (height > width) {
    pictureHeight = static_cast<int32_t>(static_cast<int64_t>(pictureWidth) * height / width);
    offsetY = (pictureHeight - m.Rows * kModuleUnits) / 2;
  }
  TMetafile picture;
  picture.SetWidth(pictureWidth);
  picture.SetHeight(pictureHeight);
  {
    TMetafileCanvas canvas(picture);
    canvas.SelectStockObject(NULL_PEN);
    canvas.SelectStockObject(WHITE_BRUSH);
    canvas.BeginPath();
    canvas.Polygon({{0, 0}, {pictureWidth, 0}, {pictureWidth, pictureHeight}, {0, pictureHeight}});
    canvas.EndPath();
    canvas.FillPath();
    canvas.SelectStockObject(BLACK_BRUSH);
    canvas.BeginPath();
    for (int32_t row = 0; row < m.Rows; ++row) {
      for (int32_t column = 0; column < m.Columns;) {
        if (!m.IsDark(column, row)) {
          ++column;
          continue;
        }
        int32_t end = column;
        while (end < m.Columns && m.IsDark(end, row)) ++end;
        const int32_t left = offsetX + column * unitsX, right = offsetX + end * unitsX;
        const int32_t top = offsetY + row * unitsY, bottom = top + unitsY;
        canvas.Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
        column = end;
      }
    }
    canvas.EndPath();
    canvas.FillPath();
  }
  return std::make_unique<TRenderImage>(width, height, picture, false);
}

}  // namespace folium

/*
 * Keeps a raster as rows of three bytes per pixel in blue, green, red order, top row first, with
 * an optional plane of one alpha byte per pixel. An empty FAlpha means the raster is opaque. Pixel
 * access, drawing and saving reach the rows through ScanLine, which checks the row index. SetSize
 * replaces the storage, so row pointers taken before a change of size are no longer valid after
 * it.
 */
#include <folium/platform/bitmap.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <folium/core/exception.h>
#include <folium/platform/stream.h>

namespace folium {

TBitmap::TBitmap(int32_t width, int32_t height) { SetSize(width, height); }

// Keeps the top left part that both sizes share and makes the rest white. Going from 2 x 2 to 3 x
// 1 copies 6 bytes of row 0 and leaves the third pixel white. Negative sides count as 0. An
// unchanged size returns early, with pixels and alpha kept.
void TBitmap::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  // The product is taken in 64 bits, since two 32-bit sides could overflow. Throwing here, before
  // any member changes, leaves the bitmap as it was.
  if (width > kMaxPictureSide || height > kMaxPictureSide || int64_t{width} * height > MaxPicturePixels())
    throw EFolium(TErrorCode::kLimitExceeded,
                  "Bitmap too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3 * static_cast<size_t>(height), 0xFF);
  const size_t common = static_cast<size_t>(std::min(width, FWidth)) * 3;
  for (int32_t y = 0; y < std::min(height, FHeight); ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3,
                FPixels.data() + static_cast<size_t>(y) * RowBytes(), common);
  FPixels = std::move(pixels);
  FAlpha.clear();  // resized rasters are drawing targets, opaque
  FWidth = width;
  FHeight = height;
}

uint8_t* TBitmap::ScanLine(int32_t row) {
  return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(row));
}

const uint8_t* TBitmap::ScanLine(int32_t row) const {
  if (row < 0 || row >= FHeight) throw EFolium(TErrorCode::kInvalidArgument, "Scan line index out of range");
  return FPixels.data() + static_cast<size_t>(row) * RowBytes();
}

TColor TBitmap::GetPixel(int32_t x, int32_t y) const {
  // ScanLine checks only the row; without the test on x, a column past the edge would read from
  // another row.
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) throw EFolium(TErrorCode::kInvalidArgument, "Index out of bounds");
  const uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * 3;
  return RGB(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int32_t x, int32_t y, TColor color) {
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) throw EFolium(TErrorCode::kInvalidArgument, "Index out of bounds");
  color = ColorToRGB(color);
  uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * 3;
  p[0] = GetBValue(color);
  p[1] = GetGValue(color);
  p[2] = GetRValue(color);
}

// Sets the colours only; an alpha plane, if there is one, stays as it is.
void TBitmap::Fill(TColor color) {
  color = ColorToRGB(color);
  for (size_t i = 0; i < FPixels.size(); i += 3) {
    FPixels[i] = GetBValue(color);
    FPixels[i + 1] = GetGValue(color);
    FPixels[i + 2] = GetRValue(color);
  }
}

// Draws at the target's top left corner, clipped to the smaller of the two sizes. The target's own
// alpha is neither read nor changed.
void TBitmap::Draw(TBitmap& target) const {
  if (&target == this) return;
  const int32_t w = std::min(FWidth, target.FWidth);
  const int32_t h = std::min(FHeight, target.FHeight);
  if (w <= 0) return;  // a raster without columns has no row storage to copy
  for (int32_t y = 0; y < h; ++y) {
    if (FAlpha.empty()) {
      std::memcpy(target.ScanLine(y), ScanLine(y), static_cast<size_t>(w) * 3);
      continue;
    }
    const uint8_t* src = ScanLine(y);
    const uint8_t* a = FAlpha.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    uint8_t* dst = target.ScanLine(y);
    // i / 3 finds the pixel that a colour byte belongs to. Adding 127 rounds to nearest: source
    // 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
    for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i)
      dst[i] = static_cast<uint8_t>((src[i] * unsigned{a[i / 3]} + dst[i] * (255u - a[i / 3]) + 127) / 255);
  }
}

// Copies the colours unblended and hands the alpha back in a plane of the target's size, 0xFF
// where this bitmap does not reach. Returns true only if some pixel is not opaque. On the early
// path alpha is left as the caller passed it.
bool TBitmap::DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const {
  if (FAlpha.empty() || &target == this) {
    Draw(target);
    return false;
  }
  const int32_t w = std::min(FWidth, target.FWidth);
  const int32_t h = std::min(FHeight, target.FHeight);
  const size_t stride = static_cast<size_t>(target.FWidth);
  alpha.assign(stride * static_cast<size_t>(target.FHeight), 0xFF);
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(target.ScanLine(y), ScanLine(y), static_cast<size_t>(w) * 3);
    std::memcpy(alpha.data() + static_cast<size_t>(y) * stride,
                FAlpha.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth), static_cast<size_t>(w));
  }
  return std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 0xFF; });
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  // The fields are copied directly rather than through SetSize, which would drop the alpha.
  auto copy = std::make_unique<TBitmap>();
  copy->FWidth = FWidth;
  copy->FHeight = FHeight;
  copy->FPixels = FPixels;
  copy->FAlpha = FAlpha;
  return copy;
}

namespace {

// Low byte first, as BMP needs, whatever the byte order of the machine.
void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

}  // namespace

// Writes a 24-bit BMP, so the alpha plane is not saved.
void TBitmap::SaveToStream(TStream& stream) const {
  // BMP rows are stored bottom-up, each padded to a multiple of four bytes.
  const size_t stride = (RowBytes() + 3) & ~size_t{3};
  const size_t imageSize = stride * static_cast<size_t>(FHeight);
  std::string out;
  // 54 is the 14-byte file header plus the 40-byte information header, and so also the offset of
  // the pixels.
  out.reserve(54 + imageSize);
  out += "BM";
  PutU32(out, static_cast<uint32_t>(54 + imageSize));
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(FWidth));
  PutU32(out, static_cast<uint32_t>(FHeight));
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(imageSize));
  PutU32(out, 2835);  // 72 dpi
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);
  for (int32_t y = FHeight - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(ScanLine(y)), RowBytes());
    out.append(stride - RowBytes(), '\0');
  }
  stream.WriteString(out);
}

}  // namespace folium

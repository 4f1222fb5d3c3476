// Decoding of BMP files and device-independent bitmaps into a TBitmap. Every
// field of the header is checked before it sizes, allocates or indexes
// anything, and compressed runs must stay inside the image.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <folium/platform/bitmap.h>

#include "core/byte_reader.h"

namespace folium {

namespace {

// Turns BMP bytes or a separate header and pixel block into a 24-bit raster, plus an optional
// opacity plane. Both public loaders cut their input into an info block and a bits block and pass
// them to DecodeDib, which reads the header, then the colour table, then sizes the raster and runs
// one of two pixel loops. That order matters: the table's place and entry size come from the
// header, and the loops rely on the dimensions and masks already being checked. Decoding goes into
// a temporary bitmap, so a failure leaves the target as it was.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiJpeg = 4;
constexpr uint32_t kBiPng = 5;
constexpr uint32_t kBiAlphaBitfields = 6;

// One colour channel of a bit-field pixel: where it sits and how wide it is.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  // Largest value the channel can hold once shifted down; 0 marks an absent channel, which Get
  // reads as 0.
  uint32_t Max = 0;

  explicit TChannel(uint32_t mask = 0) : Mask(mask) {
    if (mask == 0) return;
    while (((mask >> Shift) & 1u) == 0) ++Shift;
    // For mask 0x7C00 the loop stops at Shift 10 and Max becomes 31. The zero test above is needed
    // because the loop would find no set bit to stop at.
    Max = mask >> Shift;
  }
  uint8_t Get(uint32_t pixel) const noexcept {
    if (Max == 0) return 0;
    // 64 bits wide because a mask may cover up to 32 bits, and multiplying such a value by 255
    // would overflow 32.
    const uint64_t v = (pixel & Mask) >> Shift;
    // Scales to 0..255, rounding to nearest: a 5-bit value of 16 gives (16 * 255 + 15) / 31 = 132,
    // and 31 gives 255.
    return static_cast<uint8_t>((v * 255 + Max / 2) / Max);
  }
};

struct TDibHeader {
  uint32_t HeaderSize = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // always positive here; TopDown tells the row order
  bool TopDown = false;
  uint16_t BitCount = 0;
  uint32_t Compression = kBiRgb;
  uint32_t SizeImage = 0;
  uint32_t ColorsUsed = 0;
  std::array<uint32_t, 3> Masks{};
  uint32_t AlphaMask = 0;  // 0: no alpha
  size_t TableOffset = 0;  // where the colour table starts in the info block
  size_t EntrySize = 4;    // bytes per colour table entry
};

// Parses and normalises the header. Afterwards the sides are positive and within the limits, the
// compression agrees with the bit count, and TableOffset points past any masks, so the later steps
// don't test these again.
TDibHeader ReadHeader(const TByteReader& info) {
  TDibHeader h;
  if (!info.Has(0, 4)) info.Fail("header missing");
  h.HeaderSize = info.U32LEAt(0);
  switch (h.HeaderSize) {
    case 12: case 40: case 52: case 56: case 108: case 124: break;
    default:
      info.Fail(TErrorCode::kUnsupported, "unsupported header size " + std::to_string(h.HeaderSize));
  }
  if (!info.Has(0, h.HeaderSize)) info.Fail("header shorter than its stated size");
  // A reader limited to the stated header size, so the sequential reads below can't stray into the
  // masks or the colour table.
  TByteReader r = info.Sub(0, h.HeaderSize);
  r.Skip(4);
  // Held in 64 bits so that negating the most negative 32-bit height, and the width by height
  // product below, can't overflow.
  int64_t height = 0;
  uint16_t planes = 0;
  if (h.HeaderSize == 12) {
    h.Width = r.U16LE();
    height = r.U16LE();
    planes = r.U16LE();
    h.BitCount = r.U16LE();
    // The 12-byte header has unsigned 16-bit sides and three-byte table entries. It carries no
    // compression or colour count, so those keep their defaults: uncompressed, with a full table.
    h.EntrySize = 3;
  } else {
    h.Width = r.I32LE();
    height = r.I32LE();
    planes = r.U16LE();
    h.BitCount = r.U16LE();
    h.Compression = r.U32LE();
    h.SizeImage = r.U32LE();
    r.Skip(8);  // resolution
    h.ColorsUsed = r.U32LE();
    r.Skip(4);  // important colours
  }
  h.TableOffset = h.HeaderSize;
  if (planes != 1) info.Fail("plane count " + std::to_string(planes) + " (must be 1)");
  if (h.Width <= 0) info.Fail("width " + std::to_string(h.Width) + " is not positive");
  if (height == 0) info.Fail("height is 0");
  h.TopDown = height < 0;
  if (h.TopDown) height = -height;
  if (h.Width > kMaxPictureSide || height > kMaxPictureSide || int64_t{h.Width} * height > MaxPicturePixels())
    info.Fail(TErrorCode::kLimitExceeded,
              "image too large (" + std::to_string(h.Width) + " x " + std::to_string(height) + " pixels)");
  h.Height = static_cast<int32_t>(height);

  if (h.HeaderSize > 12 && (h.Compression == kBiJpeg || h.Compression == kBiPng))
    info.Fail(TErrorCode::kUnsupported, std::string("BMP with embedded ") +
                                            (h.Compression == kBiJpeg ? "JPEG" : "PNG") + " data is not supported");
  switch (h.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default:
      info.Fail(TErrorCode::kUnsupported, "unsupported bit count " + std::to_string(h.BitCount));
  }
  switch (h.Compression) {
    case kBiRgb: break;
    case kBiRle8:
    case kBiRle4:
      // Run-length codes carry palette indexes of a fixed width, so the method dictates the bit
      // count: 8 for RLE8, 4 for RLE4.
      if (h.BitCount != (h.Compression == kBiRle8 ? 8 : 4)) info.Fail("run-length compression does not match the bit count");
      if (h.TopDown) info.Fail("run-length compressed image stored top-down");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.BitCount != 16 && h.BitCount != 32) info.Fail("bit-field masks with " + std::to_string(h.BitCount) + " bits per pixel");
      if (h.HeaderSize >= 52) {
        // Headers of 52 bytes and more hold the masks themselves, at offsets 40, 44 and 48 for
        // red, green and blue. The alpha mask at 52 exists from 56 bytes on.
        for (size_t i = 0; i < 3; ++i) h.Masks[i] = info.U32LEAt(40 + 4 * i);
        if (h.HeaderSize >= 56) h.AlphaMask = info.U32LEAt(52);
      } else {
        // The masks follow a 40-byte header.
        const size_t count = h.Compression == kBiAlphaBitfields ? 4 : 3;
        if (!info.Has(h.HeaderSize, 4 * count)) info.Fail("bit-field masks missing");
        for (size_t i = 0; i < 3; ++i) h.Masks[i] = info.U32LEAt(h.HeaderSize + 4 * i);
        if (count == 4) h.AlphaMask = info.U32LEAt(h.HeaderSize + 12);
        // The colour table moves behind the masks: after a 40-byte header it starts at 52 with
        // three masks, at 56 with four.
        h.TableOffset += 4 * count;
      }
      break;
    default:
      info.Fail(TErrorCode::kUnsupported, "unsupported compression " + std::to_string(h.Compression));
  }
  // Uncompressed 16-bit pixels have five bits per channel, with the top bit unused. Setting masks
  // here lets both 16-bit and 32-bit pixels go through TChannel whether or not the file gave any.
  if (h.Compression == kBiRgb && h.BitCount == 16) h.Masks = {0x7C00, 0x03E0, 0x001F};
  if (h.Compression == kBiRgb && h.BitCount == 32) h.Masks = {0xFF0000, 0x00FF00, 0x0000FF};
  return h;
}

// The colour table as blue, green, red triples; indexes past its end are black.
using TPalette = std::array<std::array<uint8_t, 3>, 256>;

TPalette ReadPalette(const TByteReader& info, const TDibHeader& h) {
  TPalette palette{};
  // Deeper pixels hold colours directly, so any table they bring is left unread.
  if (h.BitCount > 8) return palette;
  const uint32_t max = 1u << h.BitCount;
  // Keeps the fill loop inside the 256 entries of TPalette, since max is at most 256.
  if (h.ColorsUsed > max)
    info.Fail("colour table of " + std::to_string(h.ColorsUsed) + " entries for " + std::to_string(h.BitCount) + " bits per pixel");
  // A count of 0 stands for a full table: 16 entries at 4 bits per pixel, 256 at 8.
  const uint32_t count = h.ColorsUsed != 0 ? h.ColorsUsed : max;
  if (!info.Has(h.TableOffset, count * h.EntrySize)) info.Fail("colour table runs past the header into the pixel data");
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = h.TableOffset + i * h.EntrySize;
    // Copies blue, green and red; the fourth byte of a four-byte entry is passed over.
    for (size_t c = 0; c < 3; ++c) palette[i][c] = info.Data()[at + c];
  }
  return palette;
}

uint8_t* PixelAt(TBitmap& out, int32_t row, int64_t x) { return out.ScanLine(row) + x * 3; }

void DecodeUncompressed(const TByteReader& info, const TByteReader& bits, const TDibHeader& h, const TPalette& palette,
                        TBitmap& out, std::vector<uint8_t>* alpha) {
  // With no alpha vector or no alpha mask, Max is 0, and this one value switches off all the
  // opacity work below.
  const TChannel opacity(alpha != nullptr ? h.AlphaMask : 0);
  if (opacity.Max != 0) alpha->assign(static_cast<size_t>(h.Width) * static_cast<size_t>(h.Height), 0xFF);
  bool anyOpacity = false;
  // Rows are padded to whole 32-bit units. Five pixels of 24 bits make 120 bits, so (120 + 31) /
  // 32 = 4 units, or 16 bytes.
  const uint64_t stride = ((uint64_t{static_cast<uint32_t>(h.Width)} * h.BitCount + 31) / 32) * 4;
  // Checked once for the whole image, padding of the last row included, so the loops can index src
  // without further tests.
  if (stride * static_cast<uint64_t>(h.Height) > bits.Size()) info.Fail("pixel data shorter than the image");
  const TChannel red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]);
  for (int32_t i = 0; i < h.Height; ++i) {
    const uint8_t* src = bits.Data() + stride * static_cast<uint64_t>(i);
    // Unless the image is top-down, the first stored row is the bottom one, so with Height 10, i =
    // 0 writes row 9.
    const int32_t row = h.TopDown ? i : h.Height - 1 - i;
    uint8_t* dst = out.ScanLine(row);
    for (int32_t x = 0; x < h.Width; ++x, dst += 3) {
      switch (h.BitCount) {
        case 1: case 4: case 8: {
          const uint32_t bit = static_cast<uint32_t>(x) * h.BitCount;
          // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 0 shifts by 4
          // and takes the high nibble, and x = 1 shifts by 0 and takes the low one.
          const uint32_t shift = 8 - h.BitCount - bit % 8;
          const uint8_t index = static_cast<uint8_t>((src[bit / 8] >> shift) & ((1u << h.BitCount) - 1));
          std::memcpy(dst, palette[index].data(), 3);
          break;
        }
        case 24: std::memcpy(dst, src + x * 3, 3); break;
        case 16:
        case 32: {
          const uint8_t* p = src + static_cast<size_t>(x) * (h.BitCount / 8);
          const uint32_t v = h.BitCount == 16 ? uint32_t{p[0]} | (uint32_t{p[1]} << 8)
                                              : uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
          // The raster stores blue first, the same order as the palette triples and 24-bit pixels
          // that are copied directly.
          dst[0] = blue.Get(v);
          dst[1] = green.Get(v);
          dst[2] = red.Get(v);
          if (opacity.Max != 0) {
            const uint8_t a = opacity.Get(v);
            (*alpha)[static_cast<size_t>(row) * static_cast<size_t>(h.Width) + static_cast<size_t>(x)] = a;
            anyOpacity = anyOpacity || a != 0;
          }
          break;
        }
        default: break;
      }
    }
  }
  // Writers that declare an alpha mask but leave it 0 everywhere mean an opaque picture.
  if (opacity.Max != 0 && !anyOpacity) alpha->clear();
}

// RLE8 and RLE4. Pixels that the runs skip (deltas, early line ends, an early
// end of bitmap) stay white, as if transparent over the white raster.
void DecodeRle(const TByteReader& info, const TByteReader& bits, const TDibHeader& h, const TPalette& palette,
               TBitmap& out) {
  const bool rle8 = h.Compression == kBiRle8;
  TByteReader r = bits;
  if (h.SizeImage != 0) {
    if (h.SizeImage > bits.Size()) info.Fail("compressed data shorter than its stated size");
    // Limits reading to the stated size, so bytes after the compressed data aren't taken for runs.
    r = bits.Sub(0, h.SizeImage);
  }
  int64_t x = 0;
  int64_t y = 0;  // rows from the bottom
  // Writes count pixels from the current position, asking indexOf for each palette index. The
  // whole run is checked before the first write; it may end exactly at the right edge but doesn't
  // wrap to the next row.
  auto put = [&](int64_t count, auto indexOf) {
    if (y >= h.Height || x + count > h.Width) info.Fail("compressed run leaves the image");
    const int32_t row = h.Height - 1 - static_cast<int32_t>(y);
    for (int64_t i = 0; i < count; ++i) std::memcpy(PixelAt(out, row, x + i), palette[indexOf(i)].data(), 3);
    x += count;
  };
  for (;;) {
    if (r.Remaining() == 0) {
      // Data may stop without an end-of-bitmap code once the line ends have carried y past the top
      // row.
      if (y >= h.Height) break;
      info.Fail("compressed data ends inside the image");
    }
    if (r.Remaining() < 2) info.Fail("compressed data ends inside a run");
    const uint8_t count = r.U8();
    const uint8_t value = r.U8();
    if (count > 0) {
      // An encoded run repeats one byte. In RLE4 its two nibbles alternate, so count 5 with value
      // 0x1A gives indexes 1, A, 1, A, 1.
      put(count, [&](int64_t i) -> uint8_t { return rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F); });
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (r.Remaining() < 2) info.Fail("compressed data ends inside a delta");
      x += r.U8();
      y += r.U8();
      // Landing exactly on the right or top edge is accepted, because put still refuses to draw
      // there.
      if (x > h.Width || y > h.Height) info.Fail("compressed delta leaves the image");
    } else {  // absolute run, padded to a 16-bit boundary
      // Here value is a pixel count of 3 or more. Five RLE4 pixels take 3 bytes plus one of
      // padding, so 4 bytes must remain.
      const size_t bytes = rle8 ? value : (value + 1u) / 2;
      if (r.Remaining() < bytes + (bytes & 1)) info.Fail("compressed data ends inside an absolute run");
      const std::string_view run = r.Bytes(bytes);
      if (bytes & 1) r.Skip(1);
      put(value, [&](int64_t i) -> uint8_t {
        const auto b = static_cast<uint8_t>(run[static_cast<size_t>(rle8 ? i : i / 2)]);
        return rle8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F);
      });
    }
  }
}

// Decodes into out, a new empty raster; with alpha, the opacity that bit-field
// masks give 32-bit pixels goes there (left empty for an opaque picture).
void DecodeDib(const TByteReader& info, const TByteReader& bits, TBitmap& out, std::vector<uint8_t>* alpha = nullptr) {
  const TDibHeader h = ReadHeader(info);
  const TPalette palette = ReadPalette(info, h);
  out.SetSize(h.Width, h.Height);
  if (h.Compression == kBiRle8 || h.Compression == kBiRle4)
    DecodeRle(info, bits, h, palette, out);
  else
    DecodeUncompressed(info, bits, h, palette, out, alpha);
}

}  // namespace

void TBitmap::LoadFromBytes(std::string_view bytes) {
  const TByteReader r(bytes, "BMP picture");
  if (bytes.size() < 2 || bytes.substr(0, 2) != "BM") r.Fail("missing \"BM\" signature");
  // 14 bytes of file header plus the 4-byte size that opens the info header, enough for the two
  // reads below.
  if (!r.Has(0, 18)) r.Fail("file shorter than its headers");
  const uint32_t offBits = r.U32LEAt(10);
  const uint32_t headerSize = r.U32LEAt(14);
  if (offBits > bytes.size()) r.Fail("pixel data offset beyond the end of the file");
  // The test against 14 comes first so the unsigned subtraction can't wrap around.
  if (offBits < 14 || offBits - 14 < headerSize) r.Fail("pixel data offset inside the header");
  TBitmap decoded;
  std::vector<uint8_t> alpha;
  // The info block ends where the pixels start, which is how ReadPalette notices a table that
  // would overlap them.
  DecodeDib(r.Sub(14, offBits - 14), r.Sub(offBits, bytes.size() - offBits), decoded, &alpha);
  FWidth = decoded.FWidth;
  FHeight = decoded.FHeight;
  FPixels = std::move(decoded.FPixels);
  FAlpha = std::move(alpha);
}

void TBitmap::LoadFromDib(std::string_view info, std::string_view bits) {
  TBitmap decoded;
  DecodeDib(TByteReader(info, "device-independent bitmap"), TByteReader(bits, "device-independent bitmap"), decoded);
  FWidth = decoded.FWidth;
  FHeight = decoded.FHeight;
  FPixels = std::move(decoded.FPixels);
  // No opacity is requested for this form, so any left from an earlier picture has to go.
  FAlpha.clear();
}

}  // namespace folium

#include <folium/platform/png_image.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/stream.h>

#include "core/byte_reader.h"

namespace folium {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);

struct TPngHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int BitDepth = 0;
  int ColorType = 0;
};

TPngHeader ReadPngHeader(std::string_view bytes) {
  const TByteReader r(bytes, "PNG picture");
  if (bytes.substr(0, 8) != kSignature) r.Fail("missing PNG signature");
  if (!r.Has(8, 25)) r.Fail("file shorter than its header");
  if (r.U32BEAt(8) != 13 || bytes.substr(12, 4) != "IHDR") r.Fail("first chunk is not a 13-byte IHDR");
  const uint32_t width = r.U32BEAt(16);
  const uint32_t height = r.U32BEAt(20);
  TPngHeader h;
  h.BitDepth = r.Data()[24];
  h.ColorType = r.Data()[25];
  if (width == 0 || height == 0) r.Fail("width or height is 0");
  if (width > uint32_t(kMaxPictureSide) || height > uint32_t(kMaxPictureSide) ||
      int64_t{width} * height > MaxPicturePixels())
    r.Fail(TErrorCode::kLimitExceeded, "image too large (" + std::to_string(width) + " x " + std::to_string(height) +
                                           " pixels, more than " + std::to_string(MaxPicturePixels()) + ")");
  bool valid = false;
  switch (h.ColorType) {
    case 0: valid = h.BitDepth == 1 || h.BitDepth == 2 || h.BitDepth == 4 || h.BitDepth == 8 || h.BitDepth == 16; break;
    case 3: valid = h.BitDepth == 1 || h.BitDepth == 2 || h.BitDepth == 4 || h.BitDepth == 8; break;
    case 2: case 4: case 6: valid = h.BitDepth == 8 || h.BitDepth == 16; break;
    default: break;
  }
  if (!valid) r.Fail("bit depth " + std::to_string(h.BitDepth) + " with colour type " + std::to_string(h.ColorType));
  if (r.Data()[26] != 0 || r.Data()[27] != 0 || r.Data()[28] > 1) r.Fail("unknown compression, filter or interlace method");
  h.Width = static_cast<int32_t>(width);
  h.Height = static_cast<int32_t>(height);
  return h;
}

// --- Decoding through libpng
//
// libpng reports errors through our error function, which must not return and
// must not throw through libpng's C frames: it longjmps back into the small
// functions below, which hold no C++ objects with destructors between their
// setjmp and the libpng calls. They return false; their caller owns every
// resource through RAII and throws.

struct TPngSource {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Position = 0;
  char Message[256] = {};
};

void PngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
  std::snprintf(source->Message, sizeof source->Message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (count > source->Size - source->Position) png_error(png, "unexpected end of data");
  std::memcpy(out, source->Data + source->Position, count);
  source->Position += count;
}

struct TPngReadDestroy {
  void operator()(png_structp png) const noexcept { png_destroy_read_struct(&png, nullptr, nullptr); }
};
struct TPngInfoDestroy {
  png_structp Png = nullptr;
  void operator()(png_infop info) const noexcept { png_destroy_info_struct(Png, &info); }
};

// Ancillary chunks that cost memory or time and change nothing in the pixels we draw.
constexpr png_byte kIgnoredChunks[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf";

// Reads the header and asks for 8-bit RGBA rows whatever the file holds.
bool PngReadInfo(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, png_get_error_ptr(png), PngRead);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_benign_errors(png, 1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, 6);
  png_read_info(png, info);
  const png_byte colorType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool PngReadImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Reads every row of every pass into the one row buffer, and what follows the
// image: checks the whole file (data and checksums) and stops as soon as the
// data runs out, whatever size the header declares.
bool PngReadThrough(png_structp png, png_bytep row, png_uint_32 height, int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
  png_read_end(png, nullptr);
  return true;
}

// A read of one PNG through libpng, set up to give 8-bit RGBA rows.
class TPngReader {
 public:
  explicit TPngReader(const std::string& data) : FCheck(data, "PNG picture") {
    FSource.Data = reinterpret_cast<const uint8_t*>(data.data());
    FSource.Size = data.size();
    FPng.reset(png_create_read_struct(PNG_LIBPNG_VER_STRING, &FSource, PngError, PngWarning));
    if (!FPng) throw EFolium(TErrorCode::kSystem, "Out of memory");
    FInfo = std::unique_ptr<png_info, TPngInfoDestroy>(png_create_info_struct(FPng.get()), TPngInfoDestroy{FPng.get()});
    if (!FInfo) throw EFolium(TErrorCode::kSystem, "Out of memory");
    if (!PngReadInfo(FPng.get(), FInfo.get())) FCheck.Fail(FSource.Message);
    Width = png_get_image_width(FPng.get(), FInfo.get());
    Height = png_get_image_height(FPng.get(), FInfo.get());
    if (png_get_channels(FPng.get(), FInfo.get()) != 4 || png_get_bit_depth(FPng.get(), FInfo.get()) != 8 ||
        png_get_rowbytes(FPng.get(), FInfo.get()) != size_t{Width} * 4)
      FCheck.Fail("unexpected pixel layout after conversion");
  }

  // Decodes the whole file holding one row at a time.
  void Check() {
    const auto row = std::make_unique_for_overwrite<png_byte[]>(size_t{Width} * 4);
    const int passes = png_get_interlace_type(FPng.get(), FInfo.get()) == PNG_INTERLACE_NONE ? 1 : 7;
    if (!PngReadThrough(FPng.get(), row.get(), Height, passes)) FCheck.Fail(FSource.Message);
  }

  // Decodes every pixel: Width x Height x 4 bytes, rows from the top.
  std::unique_ptr<png_byte[]> Pixels() {
    // libpng writes every byte, so the buffer need not be cleared first.
    auto pixels = std::make_unique_for_overwrite<png_byte[]>(size_t{Width} * 4 * Height);
    std::vector<png_bytep> rows(Height);
    for (png_uint_32 y = 0; y < Height; ++y) rows[y] = pixels.get() + size_t{y} * Width * 4;
    if (!PngReadImage(FPng.get(), rows.data())) FCheck.Fail(FSource.Message);
    return pixels;
  }

  [[noreturn]] void Fail(const std::string& problem) const { FCheck.Fail(problem); }

  png_uint_32 Width = 0;
  png_uint_32 Height = 0;

 private:
  TByteReader FCheck;
  TPngSource FSource;
  std::unique_ptr<png_struct, TPngReadDestroy> FPng;
  std::unique_ptr<png_info, TPngInfoDestroy> FInfo;
};

}  // namespace

void TPngImage::LoadFromBytes(std::string_view bytes) {
  const TPngHeader h = ReadPngHeader(bytes);
  // Damage shows now rather than when the document is written.
  std::string data(bytes);
  TPngReader(data).Check();
  FData = std::move(data);
  FWidth = h.Width;
  FHeight = h.Height;
  FBitDepth = h.BitDepth;
  FColorType = h.ColorType;
}

void TPngImage::SaveToStream(TStream& stream) const { stream.WriteString(FData); }

std::unique_ptr<TGraphic> TPngImage::Clone() const {
  auto copy = std::make_unique<TPngImage>();
  copy->FData = FData;
  copy->FWidth = FWidth;
  copy->FHeight = FHeight;
  copy->FBitDepth = FBitDepth;
  copy->FColorType = FColorType;
  return copy;
}

void TPngImage::Draw(TBitmap& target) const {
  if (Empty() || target.Empty()) return;
  DrawPixels(target, nullptr);
}

bool TPngImage::DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const {
  if (Empty() || target.Empty()) return false;
  return DrawPixels(target, &alpha);
}

bool TPngImage::DrawPixels(TBitmap& target, std::vector<uint8_t>* alpha) const {
  TPngReader reader(FData);
  if (reader.Width != png_uint_32(FWidth) || reader.Height != png_uint_32(FHeight))
    reader.Fail("unexpected pixel layout after conversion");
  const std::unique_ptr<png_byte[]> pixels = reader.Pixels();
  const int32_t w = std::min(FWidth, target.GetWidth());
  const int32_t h = std::min(FHeight, target.GetHeight());
  const size_t stride = static_cast<size_t>(target.GetWidth());
  if (alpha != nullptr) alpha->assign(stride * static_cast<size_t>(target.GetHeight()), 0xFF);
  bool transparent = false;
  for (int32_t y = 0; y < h; ++y) {
    const png_byte* src = pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(FWidth) * 4;
    uint8_t* dst = target.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, src += 4, dst += 3) {
      const unsigned a = src[3];
      if (alpha != nullptr) {
        // The colour as it is, its coverage apart: target is blue, green, red.
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        (*alpha)[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = static_cast<uint8_t>(a);
        transparent = transparent || a != 0xFF;
        continue;
      }
      // Composite over the target: out = source * alpha + target * (1 - alpha).
      for (int c = 0; c < 3; ++c) {
        const unsigned s = src[2 - c];
        dst[c] = static_cast<uint8_t>((s * a + dst[c] * (255u - a) + 127) / 255);
      }
    }
  }
  return transparent;
}

}  // namespace folium

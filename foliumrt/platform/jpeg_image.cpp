#include <folium/platform/jpeg_image.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/stream.h>

#include "core/byte_reader.h"

namespace folium {

namespace {

// --- Our own walk over the markers up to the first scan

struct TJpegHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int Components = 0;
  int Precision = 0;
  int AdobeTransform = -1;
  int Orientation = 1;
};

// The orientation tag of an Exif block (APP1), 1 when it has none or the block
// cannot be read: a damaged Exif block never costs the picture.
int ExifOrientation(std::string_view exif) {
  if (exif.size() < 14 || exif.substr(0, 6) != std::string_view("Exif\0\0", 6)) return 1;
  const std::string_view tiff = exif.substr(6);
  const bool little = tiff.substr(0, 2) == "II";
  if (!little && tiff.substr(0, 2) != "MM") return 1;
  const auto u16 = [&](size_t at) -> uint32_t {
    const auto b0 = static_cast<uint8_t>(tiff[at]), b1 = static_cast<uint8_t>(tiff[at + 1]);
    return little ? b0 | (b1 << 8) : (b0 << 8) | b1;
  };
  const auto u32 = [&](size_t at) -> uint32_t { return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2); };
  if (tiff.size() < 8 || u16(2) != 42) return 1;
  const size_t ifd = u32(4);
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const uint32_t entries = u16(ifd);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = ifd + 2 + size_t{i} * 12;
    if (at + 12 > tiff.size()) return 1;
    if (u16(at) != 0x0112) continue;
    if (u16(at + 2) != 3 || u32(at + 4) != 1) return 1;  // one SHORT
    const uint32_t value = u16(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

bool IsFrameMarker(uint8_t m) noexcept { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

void ReadFrame(const TByteReader& r, TByteReader seg, uint8_t marker, TJpegHeader& h) {
  // Baseline, extended and progressive frames, Huffman or arithmetic coded;
  // lossless and hierarchical processes are refused (PDF readers cannot show them).
  if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2 && marker != 0xC9 && marker != 0xCA)
    r.Fail(TErrorCode::kUnsupported, "unsupported lossless or hierarchical coding process");
  h.Precision = seg.U8();
  h.Height = seg.U16BE();
  h.Width = seg.U16BE();
  h.Components = seg.U8();
  if (seg.Size() != 6 + 3 * size_t(h.Components)) r.Fail("frame header length does not match its component count");
  if (h.Precision != 8) r.Fail(TErrorCode::kUnsupported, "unsupported sample precision " + std::to_string(h.Precision));
  if (h.Components != 1 && h.Components != 3 && h.Components != 4)
    r.Fail(TErrorCode::kUnsupported, "unsupported number of colour components " + std::to_string(h.Components));
  if (h.Width == 0) r.Fail("width is 0");
  if (h.Height == 0) r.Fail(TErrorCode::kUnsupported, "height 0 (left to a later DNL marker) is not supported");
  for (int i = 0; i < h.Components; ++i) {
    seg.Skip(1);
    const uint8_t sampling = seg.U8();
    if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4)
      r.Fail("invalid sampling factors");
    seg.Skip(1);
  }
}

TJpegHeader ReadJpegHeader(std::string_view bytes) {
  const TByteReader data(bytes, "JPEG picture");
  TByteReader r = data;
  if (bytes.size() < 2 || r.U8() != 0xFF || r.U8() != 0xD8) r.Fail("missing start-of-image marker");
  TJpegHeader h;
  bool haveFrame = false;
  bool haveScan = false;
  bool haveExif = false;
  // The markers up to the end of image: a file cut anywhere is refused.
  for (;;) {
    if (r.Remaining() == 0) {
      if (haveScan) r.Fail("data ends before the end-of-image marker");
      r.Fail(haveFrame ? "no scan after the frame header" : "no frame header");
    }
    // Bytes between segments are not markers; libjpeg skips them too.
    if (r.U8() != 0xFF) continue;
    uint8_t marker = 0xFF;
    while (marker == 0xFF && r.Remaining() > 0) marker = r.U8();
    if (marker == 0xFF) r.Fail("data ends inside a marker");
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no segment
    if (marker == 0xD8) r.Fail("second start-of-image marker");
    if (marker == 0xD9) {
      if (haveScan) return h;
      r.Fail(haveFrame ? "end of image before the first scan" : "no frame header");
    }
    if (r.Remaining() < 2) r.Fail("data ends inside a segment length");
    const uint16_t length = r.U16BE();
    if (length < 2) r.Fail("segment length below 2");
    if (length - 2u > r.Remaining()) r.Fail("segment runs past the end of the data");
    const TByteReader seg = r.Sub(r.Position(), length - 2u);
    r.Skip(length - 2u);
    if (IsFrameMarker(marker)) {
      if (haveFrame) r.Fail("second frame header");
      ReadFrame(r, seg, marker, h);
      haveFrame = true;
    } else if (marker == 0xEE && seg.Size() >= 12 && std::memcmp(seg.Data(), "Adobe", 5) == 0) {
      h.AdobeTransform = seg.Data()[11];
    } else if (marker == 0xE1 && !haveExif && !haveScan && seg.Size() >= 6 &&
               std::memcmp(seg.Data(), "Exif\0\0", 6) == 0) {
      haveExif = true;
      h.Orientation = ExifOrientation(std::string_view(reinterpret_cast<const char*>(seg.Data()), seg.Size()));
    } else if (marker == 0xDA) {
      if (!haveFrame) r.Fail("scan before the frame header");
      haveScan = true;  // entropy-coded data follows, up to the next marker
    }
  }
}

// --- Decoding through libjpeg
//
// libjpeg reports errors through error_exit, which must not return and must
// not throw through libjpeg's C frames. It longjmps back into the small
// functions below, which hold no C++ objects with destructors between their
// setjmp and the libjpeg calls; they return false and their caller, which
// owns every resource through RAII, throws.

constexpr int kMaxScans = 500;  // far beyond real progressive files; caps the work on hostile ones
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

struct TJpegSession {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Error;
  jpeg_progress_mgr Progress;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  TErrorCode Code = TErrorCode::kMalformedInput;  // the kind of the failure Message describes
};

TJpegSession& SessionOf(j_common_ptr info) { return *static_cast<TJpegSession*>(info->client_data); }

[[noreturn]] void Abort(j_common_ptr info) {
  TJpegSession& s = SessionOf(info);
  (*info->err->format_message)(info, s.Message);
  std::longjmp(s.Jump, 1);
}

void ErrorExit(j_common_ptr info) { Abort(info); }

// Warnings stay silent, except that data ending before the image does is an error.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) Abort(info);
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr info) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) {
    TJpegSession& s = SessionOf(info);
    std::snprintf(s.Message, sizeof s.Message, "more than %d scans", kMaxScans);
    s.Code = TErrorCode::kLimitExceeded;
    std::longjmp(s.Jump, 1);
  }
}

struct TJpegDestroy {
  void operator()(jpeg_decompress_struct* info) const noexcept { jpeg_destroy_decompress(info); }
};

bool JpegReadHeader(TJpegSession& s, const std::string& data) {
  if (setjmp(s.Jump)) return false;
  jpeg_create_decompress(&s.Info);  // keeps err and client_data
  s.Info.progress = &s.Progress;
  s.Info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&s.Info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&s.Info, TRUE);
  return true;
}

// Where the stored pixel (x, y) of a w x h frame shows in the upright picture.
void Orient(int orientation, int64_t w, int64_t h, int64_t x, int64_t y, int64_t& ox, int64_t& oy) {
  switch (orientation) {
    case 2: ox = w - 1 - x; oy = y; break;
    case 3: ox = w - 1 - x; oy = h - 1 - y; break;
    case 4: ox = x; oy = h - 1 - y; break;
    case 5: ox = y; oy = x; break;
    case 6: ox = h - 1 - y; oy = x; break;
    case 7: ox = h - 1 - y; oy = w - 1 - x; break;
    case 8: ox = y; oy = w - 1 - x; break;
    default: ox = x; oy = y; break;
  }
}

// Decodes every row; with a target, draws them turned upright by the
// orientation, clipped to the target; without one, only checks the data.
bool JpegDecodeRows(TJpegSession& s, TBitmap* target, int orientation) {
  if (setjmp(s.Jump)) return false;
  jpeg_start_decompress(&s.Info);
  const int channels = s.Info.output_components;
  JSAMPARRAY row = (*s.Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.Info), JPOOL_IMAGE,
                                               s.Info.output_width * static_cast<JDIMENSION>(channels), 1);
  const bool upright = orientation == 1;
  const JDIMENSION rows = target == nullptr || !upright
                              ? s.Info.output_height
                              : std::min<JDIMENSION>(s.Info.output_height, static_cast<JDIMENSION>(target->GetHeight()));
  const JDIMENSION cols = target == nullptr ? 0 : s.Info.output_width;
  const bool inverted = s.Info.saw_Adobe_marker;
  uint8_t pixel[3];
  while (s.Info.output_scanline < rows) {
    const auto y = static_cast<int32_t>(s.Info.output_scanline);
    jpeg_read_scanlines(&s.Info, row, 1);
    const JSAMPLE* src = row[0];
    for (JDIMENSION x = 0; x < cols; ++x, src += channels) {
      int64_t ox = 0, oy = 0;
      Orient(orientation, s.Info.output_width, s.Info.output_height, x, y, ox, oy);
      if (ox >= target->GetWidth() || oy >= target->GetHeight()) continue;
      uint8_t* dst = pixel;
      if (channels == 1) {
        dst[0] = dst[1] = dst[2] = src[0];
      } else if (channels == 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      } else {
        // CMYK: red = (1 - C)(1 - K) and so on. Adobe's files store 1 - C directly.
        const unsigned c = inverted ? src[0] : 255u - src[0];
        const unsigned m = inverted ? src[1] : 255u - src[1];
        const unsigned yy = inverted ? src[2] : 255u - src[2];
        const unsigned k = inverted ? src[3] : 255u - src[3];
        dst[0] = static_cast<uint8_t>((yy * k + 127) / 255);
        dst[1] = static_cast<uint8_t>((m * k + 127) / 255);
        dst[2] = static_cast<uint8_t>((c * k + 127) / 255);
      }
      std::memcpy(target->ScanLine(static_cast<int32_t>(oy)) + ox * 3, pixel, 3);
    }
  }
  if (target == nullptr) jpeg_finish_decompress(&s.Info);
  return true;
}

}  // namespace

void TJPEGImage::LoadFromBytes(std::string_view bytes) {
  const TJpegHeader h = ReadJpegHeader(bytes);
  // The markers do not tell whether the coded data holds together: libjpeg
  // decodes it once, so that damage shows now rather than in a reader.
  std::string data(bytes);
  Decode(data, nullptr, 1);
  FData = std::move(data);
  FOrientation = h.Orientation;
  FWidth = h.Width;
  FHeight = h.Height;
  FComponents = h.Components;
  FPrecision = h.Precision;
  FAdobeTransform = h.AdobeTransform;
}

void TJPEGImage::SaveToStream(TStream& stream) const { stream.WriteString(FData); }

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->FData = FData;
  copy->FWidth = FWidth;
  copy->FHeight = FHeight;
  copy->FComponents = FComponents;
  copy->FPrecision = FPrecision;
  copy->FAdobeTransform = FAdobeTransform;
  copy->FOrientation = FOrientation;
  return copy;
}

void TJPEGImage::Draw(TBitmap& target) const {
  if (Empty() || target.Empty()) return;
  Decode(FData, &target, FOrientation);
}

void TJPEGImage::Decode(const std::string& data, TBitmap* target, int orientation) {
  auto session = std::make_unique<TJpegSession>();  // value-initialised: all zero
  session->Info.client_data = session.get();
  session->Info.err = jpeg_std_error(&session->Error);
  session->Error.error_exit = ErrorExit;
  session->Error.emit_message = EmitMessage;
  session->Error.output_message = OutputMessage;
  session->Progress.progress_monitor = ProgressMonitor;
  const std::unique_ptr<jpeg_decompress_struct, TJpegDestroy> guard(&session->Info);
  const TByteReader r(data, "JPEG picture");
  if (!JpegReadHeader(*session, data)) r.Fail(session->Code, session->Message);
  jpeg_decompress_struct& info = session->Info;
  if (int64_t{info.image_width} * info.image_height > MaxPicturePixels())
    r.Fail(TErrorCode::kLimitExceeded, "image too large to decode (" + std::to_string(info.image_width) + " x " +
                                           std::to_string(info.image_height) + " pixels, more than " +
                                           std::to_string(MaxPicturePixels()) + ")");
  switch (info.num_components) {
    case 1: info.out_color_space = JCS_GRAYSCALE; break;
    case 3: info.out_color_space = JCS_RGB; break;
    case 4: info.out_color_space = JCS_CMYK; break;
    default:
      r.Fail(TErrorCode::kUnsupported,
             "unsupported number of colour components " + std::to_string(info.num_components));
  }
  if (!JpegDecodeRows(*session, target, orientation)) r.Fail(session->Code, session->Message);
}

}  // namespace folium

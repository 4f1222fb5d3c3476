/*
 * Feeds TBitmap BMP files built in memory and compares the decoded pixels, the errors raised and
 * the bytes written. TBmp holds the header fields, masks, colour table and pixel bytes of one
 * file, and its Bytes method joins them so that the stated offsets agree with the parts. A test
 * sets the fields it cares about, loads the result and passes the bitmap to Rows, which turns it
 * into a short string with one letter per pixel. The test for bad files also checks the error
 * code, the message and that the bitmap kept its width.
 */
#include <folium/platform/bitmap.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/platform/stream.h>

#include "support/test_support.h"

namespace folium {
namespace {

using namespace std::string_literals;

constexpr uint32_t kRed = 0xFF0000;  // colour table entries as BMP stores them: 0x00RRGGBB
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// Writes the low 16 bits, low byte first, and drops the rest.
void PutU16(std::string& s, uint32_t v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>((v >> 8) & 0xFF); }
void PutU32(std::string& s, uint32_t v) { PutU16(s, v & 0xFFFF); PutU16(s, v >> 16); }

// A BMP file built field by field, so that each test can lie in one place.
struct TBmp {
  uint32_t HeaderSize = 40;
  int32_t Width = 2;
  int32_t Height = 1;
  uint16_t BitCount = 24;
  uint32_t Compression = 0;
  uint32_t SizeImage = 0;
  uint32_t ColorsUsed = 0;
  std::vector<uint32_t> Masks;    // after a 40-byte header, inside larger ones
  std::vector<uint32_t> Palette;  // padded with black to the size the header implies
  // When false, a table shorter than the header implies is written as it stands, which the colour
  // table error cases need.
  bool PadPalette = true;
  std::string Pixels;

  // Sizes are worked out first because the file header, written before everything else, states
  // where the pixels start: 14 bytes of file header, the info header, any masks after it, then the
  // colour table. For the default 24-bit file that is 14 + 40 = 54.
  std::string Bytes() const {
    std::vector<uint32_t> palette = Palette;
    // A ColorsUsed of 0 stands for the full table, so 1 bit gives 2 entries and 8 bits give 256.
    if (PadPalette && BitCount <= 8) palette.resize(ColorsUsed ? ColorsUsed : 1u << BitCount, 0);
    const size_t entry = HeaderSize == 12 ? 3 : 4;
    const size_t maskBytes = HeaderSize == 40 ? Masks.size() * 4 : 0;
    const uint32_t offBits = static_cast<uint32_t>(14 + HeaderSize + maskBytes + palette.size() * entry);
    std::string s = "BM";
    PutU32(s, static_cast<uint32_t>(offBits + Pixels.size()));
    PutU32(s, 0);
    PutU32(s, offBits);
    std::string h;
    PutU32(h, HeaderSize);
    if (HeaderSize == 12) {
      PutU16(h, static_cast<uint32_t>(Width));
      PutU16(h, static_cast<uint32_t>(Height));
      PutU16(h, 1);
      PutU16(h, BitCount);
    } else {
      PutU32(h, static_cast<uint32_t>(Width));
      PutU32(h, static_cast<uint32_t>(Height));
      PutU16(h, 1);
      PutU16(h, BitCount);
      PutU32(h, Compression);
      PutU32(h, SizeImage);
      PutU32(h, 2835);
      PutU32(h, 2835);
      PutU32(h, ColorsUsed);
      PutU32(h, 0);
      // Larger headers hold the masks at offset 40 as part of the header, so these must not be
      // repeated after it.
      if (HeaderSize > 40)
        for (size_t i = 0; i < 3; ++i) PutU32(h, i < Masks.size() ? Masks[i] : 0);
    }
    // Brings the header to exactly its stated size. A 124-byte header gets zeros from byte 52 on,
    // while the unsupported size 44 cuts the 52 bytes written so far down to 44.
    h.resize(HeaderSize, '\0');
    s += h;
    if (HeaderSize == 40)
      for (uint32_t m : Masks) PutU32(s, m);
    for (uint32_t c : palette) {
      PutU32(s, c);
      // The 12-byte header goes with 3-byte entries, so the zero high byte comes off and blue,
      // green, red remain.
      if (entry == 3) s.pop_back();
    }
    return s + Pixels;
  }
};

// Reads the pixels top row first and ends each row with a slash. A colour other than the five
// listed becomes '?', so a channel that is off by one still fails the comparison.
std::string Rows(const TBitmap& b) {
  std::string out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      const TColor c = b.GetPixel(x, y);
      out += c == clRed ? 'R' : c == clBlue ? 'B' : c == clLime ? 'G' : c == clWhite ? '.' : c == clBlack ? 'K' : '?';
    }
    out += '/';
  }
  return out;
}

TEST(TBitmap, NewRasterIsWhiteAndResizingKeepsTheCommonArea) {
  TBitmap b(2, 2);
  EXPECT_EQ(Rows(b), "../../");
  b.SetPixel(1, 1, clRed);
  b.SetSize(3, 3);
  EXPECT_EQ(Rows(b), ".../.R./.../");
  const uint8_t* row = b.ScanLine(1);
  // Offset 3 skips pixel 0 at three bytes a pixel. The s suffix is needed because the expected
  // bytes begin with zeros, where a plain literal would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(row) + 3, 3), "\x00\x00\xFF"s);  // blue, green, red
  EXPECT_EQ(test::ErrorCodeOf([&] { (void)b.ScanLine(3); }), TErrorCode::kInvalidArgument);
  EXPECT_EQ(test::ErrorCodeOf([&] { b.SetPixel(-1, 0, clRed); }), TErrorCode::kInvalidArgument);
  EXPECT_EQ(test::ErrorCodeOf([&] { b.SetSize(kMaxPictureSide + 1, 1); }), TErrorCode::kLimitExceeded);
  EXPECT_EQ(test::ErrorCodeOf([&] { b.SetSize(10000, 10000); }), TErrorCode::kLimitExceeded);
}

TEST(TBitmap, DecodesTwoPixelsRedAndBlueInEveryFormat) {
  struct TCase {
    const char* Name;
    TBmp Bmp;
  };
  auto bmp = [](uint16_t bits, std::string pixels) {
    TBmp b;
    b.BitCount = bits;
    b.Pixels = std::move(pixels);
    return b;
  };
  std::vector<TCase> cases;
  {
    // 0x40 is binary 01000000, so the first pixel takes entry 0 and the second entry 1. The other
    // three bytes pad the row to four.
    TBmp b = bmp(1, "\x40\0\0\0"s);
    b.Palette = {kRed, kBlue};
    cases.push_back({"1 bit", b});
    // The case already in the list is a copy and keeps its 40-byte header.
    b.HeaderSize = 12;
    cases.push_back({"1 bit, core header with 3-byte colour table", b});
  }
  {
    // The high half of 0x12 is the left pixel, so the row reads entry 1, then entry 2. With
    // ColorsUsed at 3 the table has 3 entries instead of 16.
    TBmp b = bmp(4, "\x12\0\0\0"s);
    b.Palette = {0, kRed, kBlue};
    b.ColorsUsed = 3;
    cases.push_back({"4 bit, short colour table", b});
  }
  {
    TBmp b = bmp(8, "\x01\x02\0\0"s);
    b.Palette = {0, kRed, kBlue};
    cases.push_back({"8 bit", b});
  }
  // The words are 0x7C00 and 0x001F, low byte first: full red in bits 10 to 14, then full blue in
  // bits 0 to 4. Rows matches exact colours only, so a 5-bit 31 has to widen to 255.
  cases.push_back({"16 bit 5-5-5", bmp(16, "\x00\x7C\x1F\x00"s)});
  {
    TBmp b = bmp(16, "\x00\xF8\x1F\x00"s);
    b.Compression = 3;
    b.Masks = {0xF800, 0x07E0, 0x001F};
    cases.push_back({"16 bit 5-6-5 bit fields", b});
  }
  cases.push_back({"24 bit", bmp(24, "\x00\x00\xFF\xFF\x00\x00\0\0"s)});
  cases.push_back({"32 bit", bmp(32, "\x00\x00\xFF\x00\xFF\x00\x00\x00"s)});
  {
    // In the usual blue, green, red order these bytes would decode as BR; the masks swap the
    // channels and make it RB.
    TBmp b = bmp(32, "\xFF\x00\x00\x00\x00\x00\xFF\x00"s);
    b.HeaderSize = 124;
    b.Compression = 3;
    b.Masks = {0x0000FF, 0x00FF00, 0xFF0000};
    cases.push_back({"32 bit, red in the low byte, V5 header", b});
  }
  for (const TCase& c : cases) {
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromBytes(c.Bmp.Bytes())) << c.Name;
    EXPECT_EQ(Rows(b), "RB/") << c.Name;
  }
}

TEST(TBitmap, RowOrderFollowsTheHeightSign) {
  TBmp b;
  b.Width = 1;
  b.Height = 2;
  b.Pixels = "\x00\x00\xFF\0\xFF\x00\x00\0"s;  // first stored row red, second blue
  TBitmap bottomUp;
  bottomUp.LoadFromBytes(b.Bytes());
  EXPECT_EQ(Rows(bottomUp), "B/R/");
  // The bytes of the pixels are unchanged, but a negative height makes the first stored row the
  // top one.
  b.Height = -2;
  TBitmap topDown;
  topDown.LoadFromBytes(b.Bytes());
  EXPECT_EQ(Rows(topDown), "R/B/");
}

TEST(TBitmap, DecodesRunLengthData) {
  TBmp rle8;
  rle8.Width = 4;
  rle8.Height = 3;
  rle8.BitCount = 8;
  rle8.Compression = 1;
  // Entry 0 is black, so a skipped pixel wrongly filled with index 0 would show as K instead of a
  // dot.
  rle8.Palette = {0, kRed, kBlue, kGreen};
  rle8.Pixels =
      "\x03\x01"              // bottom row: three red
      "\x00\x00"              // end of line
      "\x00\x03\x02\x01\x02\x00"  // absolute: blue, red, blue, padded to 16 bits
      "\x00\x00"              // end of line
      "\x00\x02\x02\x00"      // delta: two to the right
      "\x01\x03"              // one green
      "\x00\x01"s;            // end of bitmap
  TBitmap b;
  b.LoadFromBytes(rle8.Bytes());
  EXPECT_EQ(Rows(b), "..G./BRB./RRR./");  // skipped pixels stay white

  TBmp rle4;
  rle4.Width = 7;
  rle4.BitCount = 4;
  rle4.Compression = 2;
  rle4.Palette = {0, kRed, kBlue, kGreen};
  // The run 04 12 alternates the two halves of 0x12 over four pixels, giving RBRB. The absolute
  // run 00 03 takes three halves from 21 30, giving BRG; its two bytes need no padding.
  rle4.Pixels = "\x04\x12\x00\x03\x21\x30\x00\x01"s;
  b.LoadFromBytes(rle4.Bytes());
  EXPECT_EQ(Rows(b), "RBRBBRG/");
}

TEST(TBitmap, RejectsMalformedFilesNamingTheProblem) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
    TErrorCode Code = TErrorCode::kMalformedInput;
  };
  // A valid 2 by 1 file: 54 bytes of headers and one 8-byte row, 62 in all.
  auto base = [] {
    TBmp b;
    b.Pixels = "\x00\x00\xFF\xFF\x00\x00\0\0"s;
    return b;
  };
  // The change is made before the bytes are built, so offsets follow it, and on a fresh copy, so
  // no case affects another.
  auto with = [&](auto change) {
    TBmp b = base();
    change(b);
    return b.Bytes();
  };
  // The image is a single row of four pixels, so a fifth pixel or a second row already lies
  // outside it.
  auto rle8 = [&](std::string data) {
    return with([&](TBmp& b) {
      b.Width = 4;
      b.BitCount = 8;
      b.Compression = 1;
      b.Palette = {0, kRed};
      b.Pixels = std::move(data);
    });
  };
  const std::string good = base().Bytes();
  // Cutting the 62-byte file to 30 leaves a stated pixel offset of 54 past its end; cutting 3
  // bytes leaves 5 of the 8 row bytes. INT32_MIN is a height whose positive counterpart does not
  // fit in 32 bits, and 1 << 20 on both sides gives 2^40 pixels, so the size check has to cope
  // with both.
  const TCase cases[] = {
      {"not a BMP", "GIF89a"s, "missing \"BM\" signature"},
      {"cut in the header", good.substr(0, 30), "pixel data offset beyond the end of the file"},
      {"cut in the pixels", good.substr(0, good.size() - 3), "pixel data shorter than the image"},
      {"header size", with([](TBmp& b) { b.HeaderSize = 44; }), "unsupported header size 44", TErrorCode::kUnsupported},
      {"zero width", with([](TBmp& b) { b.Width = 0; }), "width 0 is not positive"},
      {"zero height", with([](TBmp& b) { b.Height = 0; }), "height is 0"},
      {"absurd size", with([](TBmp& b) { b.Width = 1 << 20; b.Height = 1 << 20; }), "image too large", TErrorCode::kLimitExceeded},
      {"absurd top-down size", with([](TBmp& b) { b.Height = INT32_MIN; }), "image too large", TErrorCode::kLimitExceeded},
      {"bit count", with([](TBmp& b) { b.BitCount = 7; }), "unsupported bit count 7", TErrorCode::kUnsupported},
      {"compression", with([](TBmp& b) { b.Compression = 7; }), "unsupported compression 7", TErrorCode::kUnsupported},
      {"embedded JPEG", with([](TBmp& b) { b.Compression = 4; }), "BMP with embedded JPEG data is not supported", TErrorCode::kUnsupported},
      {"embedded PNG", with([](TBmp& b) { b.Compression = 5; }), "BMP with embedded PNG data is not supported", TErrorCode::kUnsupported},
      {"masks on 24 bits", with([](TBmp& b) { b.Compression = 3; b.Masks = {1, 2, 3}; }), "bit-field masks with 24"},
      {"colour table too large", with([](TBmp& b) { b.BitCount = 8; b.ColorsUsed = 300; b.PadPalette = false; }),
       "colour table of 300 entries"},
      {"colour table missing", with([](TBmp& b) { b.BitCount = 8; b.PadPalette = false; }),
       "colour table runs past the header"},
      {"run past the row", rle8("\x05\x01\x00\x01"s), "compressed run leaves the image"},
      {"absolute run past the row", rle8("\x00\x06\x01\x01\x01\x01\x01\x01\x00\x01"s), "compressed run leaves the image"},
      {"delta past the image", rle8("\x00\x02\x00\x02\x00\x01"s), "compressed delta leaves the image"},
      {"run after the last row", rle8("\x00\x00\x01\x01"s), "compressed run leaves the image"},
      {"ends inside the image", rle8("\x02\x01"s), "compressed data ends inside the image"},
      {"ends inside a run", rle8("\x00\x05\x01\x01"s), "compressed data ends inside an absolute run"},
      {"stated size too large", with([](TBmp& b) { b.Width = 4; b.BitCount = 8; b.Compression = 1; b.Palette = {0}; b.SizeImage = 100; b.Pixels = "\x00\x01"s; }),
       "compressed data shorter than its stated size"},
      {"top-down RLE", with([](TBmp& b) { b.Height = -1; b.BitCount = 8; b.Compression = 1; b.Pixels = "\x00\x01"s; }),
       "run-length compressed image stored top-down"},
  };
  for (const TCase& c : cases) {
    // No case describes a picture of width 1, so finding that width afterwards shows that the
    // failed load left the bitmap alone.
    TBitmap b(1, 1);
    try {
      b.LoadFromBytes(c.Bytes);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
      // A result of 0 from rfind with position 0 means that the text starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Malformed BMP picture: ", 0), 0u) << c.Name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
    }
    EXPECT_EQ(b.GetWidth(), 1) << c.Name << ": a failed load changed the picture";
  }
}

TEST(TBitmap, SavesA24BitFileThatLoadsBack) {
  TBitmap b(3, 2);
  // The marks differ in both row and column, so a row order that differed between saving and
  // loading would show.
  b.SetPixel(0, 0, clRed);
  b.SetPixel(2, 1, clBlue);
  TMemoryStream s;
  b.SaveToStream(s);
  EXPECT_EQ(s.Data().size(), 54u + 2 * 12);  // rows padded to 12 bytes
  TBitmap back;
  back.LoadFromBytes(s.Data());
  EXPECT_EQ(Rows(back), "R../..B/");
}

TEST(TBitmap, LoadsADibWithoutFileHeader) {
  TBmp b;
  b.BitCount = 8;
  b.Palette = {0, kRed, kBlue};
  b.Pixels = "\x01\x02\0\0"s;
  const std::string file = b.Bytes();
  // The pixels are the last part of the file, so their start is the file size less their own
  // length.
  const size_t offBits = file.size() - b.Pixels.size();
  TBitmap dib;
  // Skips the 14-byte file header, leaving the 40-byte info header and 256 table entries; the
  // pixels are passed separately.
  dib.LoadFromDib(std::string_view(file).substr(14, offBits - 14), b.Pixels);
  EXPECT_EQ(Rows(dib), "RB/");
  // 30 bytes are fewer than the 40 the header states for itself.
  EXPECT_THROW(dib.LoadFromDib(std::string_view(file).substr(14, 30), b.Pixels), EFormatError);
}

}  // namespace
}  // namespace folium

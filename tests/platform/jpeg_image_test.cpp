/*
 * Checks that a JPEG picture is accepted or refused at load time and that accepted data is kept
 * byte for byte. Good fixtures are loaded, drawn into a bitmap and saved again. Bad input is made
 * by cutting or patching those fixtures at offsets counted from the frame header, which
 * FrameOffset finds. One group of cases breaks the marker structure, the other keeps the headers
 * readable and breaks what the decoder meets later. In both groups the load must throw
 * EFormatError with the expected code and text, and leave the object empty.
 */
#include <folium/platform/jpeg_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/stream.h>

#include "support/test_support.h"

namespace folium {
namespace {

using namespace std::string_literals;

std::string Fixture(const std::string& name) { return test::ReadFile(FOLIUM_TEST_DATA_DIR "/pictures/" + name); }

// Lossy coding moves colours a little; each channel must be within 8 of the expected one.
void ExpectNear(TColor got, TColor want, const std::string& what) {
  // Each channel is masked out to 0..255 before subtracting, so a difference in one cannot spill
  // into another. For an expected 0x28, values from 0x20 to 0x30 pass.
  for (int shift : {0, 8, 16})
    EXPECT_LE(std::abs(((got >> shift) & 0xFF) - ((want >> shift) & 0xFF)), 8)
        << what << std::hex << ": got " << got << ", want " << want;
}

// Finds the first baseline (FF C0) or progressive (FF C2) frame marker, starting after the
// two-byte start-of-image marker. It searches bytes and does not walk segments, so the fixture
// must not contain such a pair earlier. Returns npos if there is none.
size_t FrameOffset(const std::string& data) {
  for (size_t i = 2; i + 1 < data.size(); ++i)
    if (data[i] == '\xFF' && (data[i + 1] == '\xC0' || data[i + 1] == '\xC2')) return i;
  return std::string::npos;
}

TEST(TJPEGImage, ReadsTheFrameHeaderAndKeepsTheDataUnchanged) {
  struct TCase {
    const char* File;
    int Components;
    bool Inverted;
    TColor Left, Right;
  };
  const TCase cases[] = {
      {"rgb.jpg", 3, false, clRed, clBlue},
      {"progressive.jpg", 3, false, clRed, clBlue},
      {"grey.jpg", 1, false, 0x282828, 0xC8C8C8},
      {"cmyk.jpg", 4, true, clRed, clBlue},
  };
  for (const TCase& c : cases) {
    const std::string data = Fixture(c.File);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(data);
    EXPECT_EQ(jpeg.Data(), data) << c.File;
    EXPECT_EQ(jpeg.GetWidth(), 16) << c.File;
    EXPECT_EQ(jpeg.GetHeight(), 8) << c.File;
    EXPECT_EQ(jpeg.GetComponents(), c.Components) << c.File;
    EXPECT_EQ(jpeg.IsInvertedCmyk(), c.Inverted) << c.File;
    TBitmap raster(16, 8);
    jpeg.Draw(raster);
    // The two sample points lie well inside the left and right halves of the 16 x 8 picture, away
    // from the middle, where lossy coding could blend the colours.
    ExpectNear(raster.GetPixel(2, 2), c.Left, c.File);
    ExpectNear(raster.GetPixel(13, 5), c.Right, c.File);
    TMemoryStream saved;
    // Saving comes after drawing, so this also shows that decoding leaves the stored bytes alone.
    jpeg.SaveToStream(saved);
    EXPECT_EQ(saved.Data(), data) << c.File;
  }
}

TEST(TJPEGImage, DrawingClipsToASmallerRaster) {
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(Fixture("rgb.jpg"));
  // Only the top left 3 x 2 pixels of the 16 x 8 picture fit; the last of them, (2, 1), must still
  // be painted.
  TBitmap raster(3, 2);
  jpeg.Draw(raster);
  ExpectNear(raster.GetPixel(2, 1), clRed, "clipped");
}

TEST(TJPEGImage, RejectsMalformedHeadersNamingTheProblem) {
  const std::string good = Fixture("rgb.jpg");
  const size_t sof = FrameOffset(good);
  ASSERT_NE(sof, std::string::npos);
  // Overwrites bytes in place without changing the length, so all other offsets stay valid. The
  // arguments need the s suffix, because a plain literal would end at its first zero byte.
  auto patched = [&](size_t offset, std::string bytes) {
    std::string s = good;
    s.replace(offset, bytes.size(), bytes);
    return s;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
    TErrorCode Code = TErrorCode::kMalformedInput;
  };
  // Counted from sof, the marker code is at 1, the precision at 4, the height at 5, the width at 7
  // and the component count at 9. With three components the length field is 8 + 3 * 3 = 17, so the
  // segment ends at sof + 19 with its marker. A count of 2 would need a length of 14, hence the
  // mismatch. Offset 4 is the length of the first segment after the start marker. Rows without a
  // code expect kMalformedInput.
  const TCase cases[] = {
      {"not a JPEG", "\x89PNG"s, "missing start-of-image marker"},
      {"empty", ""s, "missing start-of-image marker"},
      {"cut before the frame", good.substr(0, sof), "no frame header"},
      {"cut inside the frame", good.substr(0, sof + 8), "segment runs past the end of the data"},
      {"cut before the scan", good.substr(0, sof + 19), "no scan after the frame header"},
      {"segment length below 2", patched(4, "\x00\x01"s), "segment length below 2"},
      {"segment length past the end", patched(4, "\xFF\xF0"s), "segment runs past the end of the data"},
      {"12-bit samples", patched(sof + 4, "\x0C"s), "unsupported sample precision 12", TErrorCode::kUnsupported},
      {"zero width", patched(sof + 7, "\x00\x00"s), "width is 0"},
      {"zero height", patched(sof + 5, "\x00\x00"s), "height 0", TErrorCode::kUnsupported},
      {"two components", patched(sof + 9, "\x02"s), "frame header length does not match"},
      {"lossless", patched(sof + 1, "\xC3"s), "unsupported lossless or hierarchical", TErrorCode::kUnsupported},
      {"end of image first", good.substr(0, sof) + "\xFF\xD9"s, "no frame header"},
      {"second frame", good.substr(0, sof + 19) + good.substr(sof), "second frame header"},
      // A file cut in its coded data: once copied into PDF unchecked, now refused.
      {"cut inside the scan", good.substr(0, good.size() - 12), "data ends before the end-of-image marker"},
      {"end-of-image marker missing", good.substr(0, good.size() - 2), "data ends before the end-of-image marker"},
  };
  for (const TCase& c : cases) {
    TJPEGImage jpeg;
    try {
      jpeg.LoadFromBytes(c.Bytes);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Malformed JPEG picture: ", 0), 0u) << c.Name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
    }
    // A refused load must not leave partly loaded data behind.
    EXPECT_TRUE(jpeg.Empty()) << c.Name;
  }
}

TEST(TJPEGImage, DecodingErrorsBecomeExceptions) {
  const std::string good = Fixture("rgb.jpg");
  const size_t sof = FrameOffset(good);
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
    TErrorCode Code = TErrorCode::kMalformedInput;
  };
  std::string noTables = good;  // drop every quantisation table: libjpeg itself must complain
  // The index stays put after an erase, because the next segment has moved to that position. The
  // walk stops at the scan marker FF DA, since coded data follows it.
  for (size_t i = 2; i + 4 < noTables.size();) {
    if (noTables[i] == '\xFF' && noTables[i + 1] == '\xDB') {
      // The length is big-endian and counts its own two bytes but not the marker, so len + 2 bytes
      // go: a length of 67 removes 69. The casts keep bytes above 0x7F from being sign-extended.
      const size_t len = (static_cast<uint8_t>(noTables[i + 2]) << 8) | static_cast<uint8_t>(noTables[i + 3]);
      noTables.erase(i, len + 2);
    } else if (noTables[i] == '\xFF' && noTables[i + 1] == '\xDA') {
      break;
    } else {
      ++i;
    }
  }
  // A progressive file whose last scan repeats endlessly: libjpeg only warns
  // about the bogus progression, so the scan count must stop it.
  const std::string progressive = Fixture("progressive.jpg");
  const size_t lastScan = progressive.rfind("\xFF\xDA"s);
  const size_t end = progressive.rfind("\xFF\xD9"s);
  // substr throws when it starts at npos, so both markers must be found before the file is cut up.
  ASSERT_TRUE(lastScan != std::string::npos && end != std::string::npos);
  std::string manyScans = progressive.substr(0, lastScan);
  // Each round appends the whole last scan, header and coded data. 600 copies exceed the limit of
  // 500 named in the expected message.
  for (int i = 0; i < 600; ++i) manyScans += progressive.substr(lastScan, end - lastScan);
  manyScans += "\xFF\xD9"s;
  std::string huge = good;
  // Height and width are adjacent two-byte fields, so one four-byte patch sets both to 0xFF00.
  huge.replace(sof + 5, 4, "\xFF\x00\xFF\x00"s);  // 65280 x 65280
  const size_t scan = good.find("\xFF\xDA"s);
  ASSERT_NE(scan, std::string::npos);
  // The quantisation row expects libjpeg's own wording inside the exception text. The two rows
  // that hit a limit expect kLimitExceeded, not kMalformedInput.
  const TCase cases[] = {
      {"cut in the scan", good.substr(0, scan + 30), "data ends before the end-of-image marker"},
      {"missing quantisation tables", noTables, "Quantization table 0x00 was not defined"},
      {"endless scans", manyScans, "more than 500 scans", TErrorCode::kLimitExceeded},
      {"too large to rasterise", huge, "image too large to decode (65280 x 65280 pixels", TErrorCode::kLimitExceeded},
  };
  // The headers are sound, but the data is decoded once when the picture is
  // loaded: what the decoder finds refuses the picture there, before a
  // document could embed it.
  for (const TCase& c : cases) {
    TJPEGImage jpeg;
    try {
      jpeg.LoadFromBytes(c.Bytes);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
    }
    EXPECT_TRUE(jpeg.Empty()) << c.Name;
  }
}

}  // namespace
}  // namespace folium

/*
 * Checks PNG decoding against known pixels and the refusal of damaged files. Good fixtures are
 * loaded, drawn on a bitmap of their own size and compared exactly; the bad files are made from
 * one good fixture by cutting it or overwriting bytes, then judged by error code and message. The
 * overwritten positions follow the chunk layout of that fixture, so replacing it may mean revising
 * them.
 */
#include <folium/platform/png_image.h>

#include <gtest/gtest.h>

#include <string>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>

#include "support/test_support.h"

namespace folium {
namespace {

using namespace std::string_literals;

std::string Fixture(const std::string& name) { return test::ReadFile(FOLIUM_TEST_DATA_DIR "/pictures/" + name); }

TEST(TPngImage, DecodesEveryLayoutAndCompositesAlphaOverWhite) {
  struct TCase {
    const char* File;
    int BitDepth;
    int ColorType;
    // One expected colour per column; the list's length is also the expected width, as the
    // fixtures are a single row high.
    std::vector<TColor> Pixels;
  };
  // Depth and colour type are what the file states, while the pixels are the result after
  // conversion: the palette image reports 2 bits and still draws in full colour.
  const TCase cases[] = {
      // Red at alpha 128 over white: red stays 255, green and blue become 127.
      {"rgba.png", 8, 6, {RGB(255, 127, 127), clWhite}},
      {"palette.png", 2, 3, {clRed, clBlue, clWhite}},  // the third entry is transparent through tRNS
      {"grey1.png", 1, 0, {clBlack, clWhite}},
      {"grey16.png", 16, 0, {clBlack, clWhite}},
      {"grey_alpha.png", 8, 4, {clBlack, clWhite}},
      {"interlaced.png", 8, 2, {clRed, clBlue}},
  };
  for (const TCase& c : cases) {
    TPngImage png;
    png.LoadFromBytes(Fixture(c.File));
    EXPECT_EQ(png.GetBitDepth(), c.BitDepth) << c.File;
    EXPECT_EQ(png.GetColorType(), c.ColorType) << c.File;
    // The loop below reads one pixel per expected colour, so a wrong width must end the test here.
    ASSERT_EQ(png.GetWidth(), static_cast<int32_t>(c.Pixels.size())) << c.File;
    EXPECT_EQ(png.GetHeight(), 1) << c.File;
    TBitmap raster(png.GetWidth(), png.GetHeight());
    png.Draw(raster);
    for (size_t x = 0; x < c.Pixels.size(); ++x)
      EXPECT_EQ(raster.GetPixel(static_cast<int32_t>(x), 0), c.Pixels[x]) << c.File << " pixel " << x;
  }
}

TEST(TPngImage, RejectsMalformedFilesNamingTheProblem) {
  const std::string good = Fixture("rgba.png");
  auto patched = [&](size_t offset, std::string bytes) {
    std::string s = good;
    // Overwrites without changing the length, so later chunks keep their offsets.
    s.replace(offset, bytes.size(), bytes);
    return s;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool AtLoad;  // refused when loaded, else when drawn
    const char* Message;
    TErrorCode Code = TErrorCode::kMalformedInput;
  };
  // Ends just before the chunk's type, so the four bytes of its length are still there with
  // nothing after them.
  const std::string idat = good.substr(0, good.find("IDAT"));
  // After the 8-byte signature, IHDR has its type at 12, width at 16, height at 20, depth and
  // colour type at 24, interlace at 28 and checksum at 29. Patching a field also spoils that
  // checksum, yet the message must name the field, so the fields are checked first. 65536 x 65536
  // would wrap to 0 in 32 bits. Eight bytes before "IEND" lies the data checksum, followed by
  // IEND's length.
  const TCase cases[] = {
      {"not a PNG", "GIF89a"s, true, "missing PNG signature"},
      {"cut in the header", good.substr(0, 20), true, "file shorter than its header"},
      {"no IHDR first", patched(12, "IHDX"), true, "first chunk is not a 13-byte IHDR"},
      {"zero width", patched(16, "\0\0\0\0"s), true, "width or height is 0"},
      {"absurd size", patched(16, "\x00\x01\x00\x00\x00\x01\x00\x00"s), true, "image too large (65536 x 65536 pixels",
       TErrorCode::kLimitExceeded},
      {"bit depth", patched(24, "\x04\x06"s), true, "bit depth 4 with colour type 6"},
      {"interlace method", patched(28, "\x02"s), true, "unknown compression, filter or interlace method"},
      // Damage past the header shows when the file is loaded too: it is decoded once then.
      {"cut before the data", idat, true, "unexpected end of data"},
      {"header checksum", patched(29, "\0\0\0\0"s), true, "IHDR: CRC error"},
      {"scrambled data", patched(good.find("IDAT") + 6, "\xFF\xFF\xFF\xFF"s), true, "IDAT"},
      {"cut inside the data", good.substr(0, good.find("IDAT") + 10), true, "unexpected end of data"},
      {"data checksum", patched(good.find("IEND") - 8, "\0\0\0\0"s), true, "IDAT: CRC error"},
  };
  for (const TCase& c : cases) {
    TPngImage png;
    try {
      png.LoadFromBytes(c.Bytes);
      // Reached only if loading accepted the file, which is already a failure for a case marked
      // AtLoad. Drawing then gives the other cases their chance to throw.
      EXPECT_FALSE(c.AtLoad) << c.Name << ": loaded";
      TBitmap raster(2, 1);
      png.Draw(raster);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Malformed PNG picture: ", 0), 0u) << c.Name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace folium

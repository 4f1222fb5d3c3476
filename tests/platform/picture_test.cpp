/*
 * Checks how pictures are recognised, identified, copied and refused. Input comes from fixture
 * files or from a metafile assembled byte by byte, is loaded through TPicture or directly into a
 * graphic class, and is judged by dynamic type, size, pixels or the error raised. The assembled
 * metafile is both a good picture and the base for the damaged headers, which are patched at fixed
 * offsets, so its layout and those offsets must change together.
 */
#include <folium/platform/picture.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>
#include <folium/platform/png_image.h>
#include <folium/platform/stream.h>

#include "support/test_support.h"

namespace folium {
namespace {

using namespace std::string_literals;

std::string Fixture(const std::string& name) { return test::ReadFile(FOLIUM_TEST_DATA_DIR "/pictures/" + name); }

// Appends the lowest byte first whatever the host's byte order, as the metafile format wants:
// 0x10000 becomes 00 00 01 00.
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The smallest enhanced metafile: a header record with the given bounds and an EOF record.
std::string MakeEmf(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t headerSize = 88) {
  std::string s;
  PutU32(s, 1);  // EMR_HEADER
  // headerSize alters only the size that is stated; the header written here is 88 bytes long in
  // any case.
  PutU32(s, headerSize);
  for (int32_t v : {left, top, right, bottom}) PutU32(s, static_cast<uint32_t>(v));
  for (int32_t v : {0, 0, 2000, 1000}) PutU32(s, static_cast<uint32_t>(v));  // frame, 0.01 mm
  // The signature lands at offset 40: 8 bytes of type and size, then 16 each of bounds and frame.
  s += " EMF";
  PutU32(s, 0x10000);
  PutU32(s, 88 + 20);  // whole file
  PutU32(s, 2);        // records
  // One 32-bit write fills two 16-bit fields: the low half is the handle count 1, the high half
  // the reserved 0.
  PutU32(s, 1);        // handles, reserved
  for (int i = 0; i < 3; ++i) PutU32(s, 0);  // description, palette entries
  for (int32_t v : {1024, 768, 320, 240}) PutU32(s, static_cast<uint32_t>(v));  // device size in pixels and mm
  // The end record is 20 bytes long and repeats its size as its last value, so both 20s belong
  // together, as does the 20 in the stated file size.
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) PutU32(s, v);  // EMR_EOF
  return s;
}

TEST(TPicture, ChoosesTheKindByContentNotByName) {
  const std::string dir = test::ScratchDir();
  TBitmap bmp(3, 2);
  TMemoryStream bmpBytes;
  bmp.SaveToStream(bmpBytes);
  struct TCase {
    std::string Bytes;
    const char* FileName;  // deliberately misleading
    const char* Kind;
  };
  const TCase cases[] = {
      {bmpBytes.Data(), "picture.jpg", "bmp"},
      {Fixture("rgb.jpg"), "picture.png", "jpeg"},
      {Fixture("rgba.png"), "picture.emf", "png"},
      {MakeEmf(0, 0, 99, 49), "picture.bmp", "emf"},
  };
  for (const TCase& c : cases) {
    const std::string path = dir + "/" + c.FileName;
    test::WriteFile(path, c.Bytes);
    TPicture picture;
    picture.LoadFromFile(path);
    const TGraphic* g = picture.GetGraphic();
    ASSERT_NE(g, nullptr) << c.Kind;
    // A type outside the four gives "?", so the comparison fails with a readable message.
    const std::string kind = dynamic_cast<const TBitmap*>(g)      ? "bmp"
                             : dynamic_cast<const TJPEGImage*>(g) ? "jpeg"
                             : dynamic_cast<const TPngImage*>(g)  ? "png"
                             : dynamic_cast<const TMetafile*>(g)  ? "emf"
                                                                  : "?";
    EXPECT_EQ(kind, c.Kind);
    TMemoryStream saved;
    // The saved bytes must equal the loaded ones exactly, so a picture that is merely decoded and
    // encoded again would not pass.
    picture.SaveToStream(saved);
    EXPECT_EQ(saved.Data(), c.Bytes) << c.Kind;
  }
}

TEST(TPicture, UnknownContentKeepsThePictureAndSaysWhy) {
  TPicture picture;
  picture.LoadFromBytes(Fixture("rgba.png"));
  // The pointer is kept, not a copy, so the check at the end proves that the very same object
  // survives the failed loads.
  const TGraphic* before = picture.GetGraphic();
  // The s suffix keeps embedded zero bytes, making the last string four bytes long. That one
  // begins with a metafile's record type but has no signature, and "B" is only half of a bitmap's
  // mark.
  for (const std::string& bytes : {"GIF89a..."s, ""s, "B"s, "\x01\0\0\0"s}) {
    try {
      picture.LoadFromBytes(bytes);
      ADD_FAILURE() << "no error";
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kUnsupported);
      EXPECT_STREQ(e.what(), "Unknown picture format: the data is not a BMP, JPEG, PNG or EMF picture");
    }
  }
  // These bytes carry the BMP mark, so the failure comes after the format is recognised and the
  // message differs from the one above. The old picture must survive this too.
  EXPECT_THROW(picture.LoadFromBytes("BMgarbage"s), EFormatError);
  EXPECT_EQ(picture.GetGraphic(), before);
  EXPECT_THROW(picture.LoadFromFile("/nonexistent/picture.png"), EFolium);
}

TEST(TGraphic, SerialsAreNeverReused) {
  std::set<uint64_t> seen;
  for (int i = 0; i < 100; ++i) {
    // Freed at once, so the allocator hands the same storage out again.
    auto g = std::make_unique<TBitmap>(1, 1);
    // insert reports false for a value already in the set, so a repeated serial fails at once. An
    // address would not do as an identity here, since storage is reused.
    EXPECT_TRUE(seen.insert(g->GetSerial()).second);
    auto copy = g->Clone();
    EXPECT_TRUE(seen.insert(copy->GetSerial()).second);
  }
  TJPEGImage jpeg;
  // The serial stands for the object and not its content, so a cache keyed by the serial alone
  // would not notice a new load.
  const uint64_t serial = jpeg.GetSerial();
  jpeg.LoadFromBytes(Fixture("rgb.jpg"));
  EXPECT_EQ(jpeg.GetSerial(), serial);  // the same living picture
}

TEST(TGraphic, CloneCopiesContentAndKind) {
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(Fixture("cmyk.jpg"));
  const auto copy = jpeg.Clone();
  // Clone hands back a general graphic; the cast shows that the copy kept its concrete type.
  const auto* j = dynamic_cast<const TJPEGImage*>(copy.get());
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->Data(), jpeg.Data());
  EXPECT_TRUE(j->IsInvertedCmyk());
  TBitmap b(2, 1);
  b.SetPixel(0, 0, clRed);
  const auto bc = b.Clone();
  TBitmap raster(2, 1);
  bc->Draw(raster);
  EXPECT_EQ(raster.GetPixel(0, 0), clRed);
}

TEST(TMetafile, SizeComesFromTheHeaderBounds) {
  TMetafile emf;
  // Both edges count: 109 - 10 + 1 = 100 wide and 69 - 20 + 1 = 50 high. The frame, fixed at 2000
  // by MakeEmf, plays no part in this.
  emf.LoadFromBytes(MakeEmf(10, 20, 109, 69));
  EXPECT_EQ(emf.GetWidth(), 100);
  EXPECT_EQ(emf.GetHeight(), 50);
  EXPECT_EQ(emf.GetFrame().Right, 2000);
  // Right and bottom of -1 give -1 - 0 + 1 = 0, the way to state an empty area with inclusive
  // bounds. The file still has records, hence Empty() is false.
  emf.LoadFromBytes(MakeEmf(0, 0, -1, -1));  // nothing drawn
  EXPECT_EQ(emf.GetWidth(), 0);
  EXPECT_FALSE(emf.Empty());
}

TEST(TMetafile, RejectsABrokenHeaderRecord) {
  const std::string good = MakeEmf(0, 0, 9, 9);
  auto patched = [&](size_t offset, uint32_t value) {
    std::string s = good;
    std::string v;
    PutU32(v, value);
    // Replaces four bytes with four, so the length and the other fields stay as they were.
    s.replace(offset, 4, v);
    return s;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  // The good file is 108 bytes long, so stated sizes of 4096 and 5000 both run past it, while 40
  // is less than the 88-byte header. Offsets 0, 4, 40 and 48 are the record type, record size,
  // signature and file size.
  const TCase cases[] = {
      {"cut in the header", good.substr(0, 60), "file shorter than its header record"},
      {"wrong record type", patched(0, 2), "missing EMF header record"},
      {"wrong signature", patched(40, 0x20202020), "missing EMF header record"},
      {"record size past the end", patched(4, 4096), "invalid header record size 4096"},
      {"record size too small", patched(4, 40), "invalid header record size 40"},
      {"stated file size past the end", patched(48, 5000), "stated file size 5000 does not fit the data"},
  };
  for (const TCase& c : cases) {
    TMetafile emf;
    try {
      emf.LoadFromBytes(c.Bytes);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kMalformedInput) << c.Name;
      EXPECT_NE(std::string(e.what()).find("Malformed EMF picture: "s + c.Message), std::string::npos)
          << c.Name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace folium

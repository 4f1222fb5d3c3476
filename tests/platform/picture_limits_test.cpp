// Pictures that declare more than they hold: refused when loaded, before
// anything their declared size calls for is allocated. The largest single
// allocation the library asks for while loading is watched through the
// program's own operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <folium/core/exception.h>
#include <folium/platform/picture.h>
#include <folium/platform/png_image.h>

#include "support/test_support.h"

namespace {
std::atomic<size_t> gLargest{0};

void* Allocate(size_t size) {
  size_t seen = gLargest.load(std::memory_order_relaxed);
  while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace folium {
namespace {

std::string Fixture(const std::string& name) { return test::ReadFile(FOLIUM_TEST_DATA_DIR "/pictures/" + name); }

// 69 bytes declaring 65,280 x 769 pixels: decoding it whole would take 200 MB.
TEST(PictureLimits, PngBombIsRefusedWithoutALargeAllocation) {
  const std::string bomb = Fixture("bomb.png");
  ASSERT_LT(bomb.size(), 100u);
  gLargest = 0;
  TPicture picture;
  try {
    picture.LoadFromBytes(bomb);
    ADD_FAILURE() << "loaded";
  } catch (const EFormatError& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kMalformedInput);
    EXPECT_STREQ(e.what(), "Malformed PNG picture: Not enough image data") << e.what();
  }
  EXPECT_EQ(picture.GetGraphic(), nullptr);
  // One decoded row (65,280 x 4 bytes) is the most it may take.
  EXPECT_LE(gLargest.load(), size_t{1} << 20);
}

TEST(PictureLimits, PixelCapIsASetting) {
  const std::string png = Fixture("alpha4.png");  // 4 x 2
  EXPECT_EQ(MaxPicturePixels(), kMaxPicturePixels);
  SetMaxPicturePixels(7);
  TPngImage refused;
  try {
    refused.LoadFromBytes(png);
    ADD_FAILURE() << "loaded";
  } catch (const EFormatError& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kLimitExceeded);
    EXPECT_NE(std::string(e.what()).find("image too large (4 x 2 pixels, more than 7)"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(refused.Empty());
  SetMaxPicturePixels(8);
  TPngImage loaded;
  EXPECT_NO_THROW(loaded.LoadFromBytes(png));
  SetMaxPicturePixels(0);  // back to the default
  EXPECT_EQ(MaxPicturePixels(), kMaxPicturePixels);
}

}  // namespace
}  // namespace folium

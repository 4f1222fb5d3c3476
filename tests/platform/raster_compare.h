#pragma once
// Compares two renderings of one picture (poppler's page and the Cairo
// rasteriser's bitmap) the way a person would: renderers antialias edges
// differently and smooth rasters, so an edge pixel may be any blend of the
// colours beside it; a shape drawn by only one of the two leaves a solid block
// of disagreeing pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace folium::test {

// Pixels as 0x00RRGGBB, white outside the picture.
using TPixels = std::function<unsigned(int x, int y)>;

// True when each channel of colour lies within the range the other picture
// shows within two pixels of (x, y), give or take 48.
inline bool AgreesNearby(unsigned colour, const TPixels& other, int x, int y) {
  for (int shift = 0; shift < 24; shift += 8) {
    int low = 255, high = 0;
    for (int v = y - 2; v <= y + 2; ++v)
      for (int u = x - 2; u <= x + 2; ++u) {
        const int c = int((other(u, v) >> shift) & 0xFF);
        low = std::min(low, c);
        high = std::max(high, c);
      }
    const int c = int((colour >> shift) & 0xFF);
    if (c < low - 48 || c > high + 48) return false;
  }
  return true;
}

// Fails the test when either picture has a solid 3 x 3 block the other lacks,
// or more than one pixel in a hundred disagrees.
inline void ExpectSamePicture(const TPixels& a, const TPixels& b, int w, int h) {
  auto check = [&](const TPixels& from, const TPixels& to, const char* what) {
    std::vector<char> bad(size_t(w) * size_t(h));
    int count = 0, solid = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) count += bad[size_t(y) * size_t(w) + size_t(x)] = !AgreesNearby(from(x, y), to, x, y);
    for (int y = 1; y + 1 < h; ++y)
      for (int x = 1; x + 1 < w; ++x) {
        bool all = true;
        for (int v = y - 1; v <= y + 1; ++v)
          for (int u = x - 1; u <= x + 1; ++u) all = all && bad[size_t(v) * size_t(w) + size_t(u)];
        solid += all;
      }
    EXPECT_EQ(solid, 0) << what;
    EXPECT_LE(count, w * h / 100) << what;
  };
  check(a, b, "drawn by the first, not by the second");
  check(b, a, "drawn by the second, not by the first");
}

}  // namespace folium::test

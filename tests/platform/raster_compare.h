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

// The picture's pixels, row by row.
inline std::vector<unsigned> Pixels(const TPixels& picture, int w, int h) {
  std::vector<unsigned> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[size_t(y) * size_t(w) + size_t(x)] = picture(x, y);
  return out;
}

// True when each channel of colour lies within the range the other picture
// (w x h pixels, white outside) shows within two pixels of (x, y), give or
// take 48.
inline bool AgreesNearby(unsigned colour, const std::vector<unsigned>& other, int w, int h, int x, int y) {
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (int v = y - 2; v <= y + 2; ++v)
    for (int u = x - 2; u <= x + 2; ++u) {
      const unsigned c = u < 0 || v < 0 || u >= w || v >= h ? 0xFFFFFFu : other[size_t(v) * size_t(w) + size_t(u)];
      for (int k = 0; k < 3; ++k) {
        const int channel = int((c >> (8 * k)) & 0xFF);
        low[k] = std::min(low[k], channel);
        high[k] = std::max(high[k], channel);
      }
    }
  for (int k = 0; k < 3; ++k) {
    const int channel = int((colour >> (8 * k)) & 0xFF);
    if (channel < low[k] - 48 || channel > high[k] + 48) return false;
  }
  return true;
}

// Fails the test when either picture has a solid 3 x 3 block the other lacks,
// or more than one pixel in a hundred disagrees.
inline void ExpectSamePicture(const TPixels& a, const TPixels& b, int w, int h) {
  const std::vector<unsigned> first = Pixels(a, w, h), second = Pixels(b, w, h);
  auto check = [&](const std::vector<unsigned>& from, const std::vector<unsigned>& to, const char* what) {
    std::vector<char> bad(size_t(w) * size_t(h));
    int count = 0, solid = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t at = size_t(y) * size_t(w) + size_t(x);
        count += bad[at] = !AgreesNearby(from[at], to, w, h, x, y);
      }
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
  check(first, second, "drawn by the first, not by the second");
  check(second, first, "drawn by the second, not by the first");
}

}  // namespace folium::test

// A rasterised metafile with its transparency: the records are painted twice,
// once over white and once over black. Where they paint nothing the two
// differ by the whole range; where they paint opaquely not at all. The
// difference gives the coverage, and the painting over black, divided by it,
// the colour.
#include <folium/platform/metafile.h>

#include <algorithm>
#include <cstring>

#include <folium/platform/bitmap.h>

#include "platform/metafile_coverage.h"

namespace folium {

bool TMetafile::DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const {
  if (Empty()) return false;
  return DrawWithCoverage(target, alpha, [this](TBitmap& bitmap) { Draw(bitmap); });
}

bool DrawWithCoverage(TBitmap& target, std::vector<uint8_t>& alpha, const std::function<void(TBitmap&)>& paint) {
  const int32_t w = target.GetWidth(), h = target.GetHeight();
  if (target.Empty()) return false;
  TBitmap overWhite(w, h);
  TBitmap overBlack(w, h);
  overBlack.Fill(0);
  paint(overWhite);
  paint(overBlack);
  alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF);
  bool transparent = false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* white = overWhite.ScanLine(y);
    const uint8_t* black = overBlack.ScanLine(y);
    uint8_t* out = target.ScanLine(y);
    uint8_t* a = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x, white += 3, black += 3, out += 3) {
      int spread = 0;
      for (int c = 0; c < 3; ++c) spread = std::max(spread, int{white[c]} - int{black[c]});
      const int coverage = 255 - std::clamp(spread, 0, 255);
      a[x] = static_cast<uint8_t>(coverage);
      if (coverage == 255) {
        std::memcpy(out, white, 3);
        continue;
      }
      transparent = true;
      for (int c = 0; c < 3; ++c)
        out[c] = coverage == 0 ? 0xFF : static_cast<uint8_t>(std::min(255, (black[c] * 255 + coverage / 2) / coverage));
    }
  }
  return transparent;
}

}  // namespace folium

// Transparency of painted records: what a painting leaves unpainted, found by
// painting it over white and over black.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace folium {

class TBitmap;

// Paints twice into bitmaps the size of target; target receives the colours
// and alpha the coverage (one byte a pixel, 255 opaque). True when any pixel
// is less than opaque.
bool DrawWithCoverage(TBitmap& target, std::vector<uint8_t>& alpha, const std::function<void(TBitmap&)>& paint);

}  // namespace folium

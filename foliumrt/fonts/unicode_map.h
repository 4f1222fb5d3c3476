#pragma once
// Building a face's character map for the registry.

#include <memory>

#include <folium/core/hash.h>
#include <folium/platform/font_data.h>

namespace folium {

// Character (UTF-16 unit) to glyph index from the face's Windows character map;
// null when the face has none that can be used.
std::unique_ptr<THashInt> BuildUnicodeMap(TFontDataSource& face);

}  // namespace folium

/*
 * Gives TFontDataSource its defaulted destructor, defined once, out of line.
 */
#include <folium/platform/font_data.h>

namespace folium {

TFontDataSource::~TFontDataSource() = default;

}  // namespace folium

#pragma once
// ASCII case-insensitive ordering of byte strings: font family names, link
// names and the keys of the font registry's collections.

#include <string_view>

#include <folium/export.h>

namespace folium {

struct FOLIUM_API TNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

}  // namespace folium

#pragma once
// Reversing UTF-16 text character by character: a surrogate pair is one
// character and keeps its two units in order.

#include <algorithm>
#include <string>
#include <utility>

namespace folium {

inline void ReverseCharacters(std::u16string& text) {
  std::reverse(text.begin(), text.end());
  for (size_t k = 0; k + 1 < text.size(); ++k)
    if (text[k] >= 0xDC00 && text[k] <= 0xDFFF && text[k + 1] >= 0xD800 && text[k + 1] <= 0xDBFF) {
      std::swap(text[k], text[k + 1]);
      ++k;
    }
}

}  // namespace folium

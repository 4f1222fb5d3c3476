#pragma once
// A word recorded on a page: written into the page's content stream as text
// when the document is generated.

#include <cstdint>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

class TLogicalFont;

struct FOLIUM_API TPdfWord {
  std::u16string_view FWord;     // the word's text, kept by its page
  TLogicalFont* Font = nullptr;  // the current font when the word was added
  int32_t Size = 0;              // text size in hundredths of a point
  int32_t Width = 0;             // width in thousandths of an em
  int32_t Color = 0;             // 0x00BBGGRR, or a system-colour reference
  int32_t x = 0;                 // left edge of the text box, hundredths of a point
  int32_t y = 0;                 // top of the text box, hundredths of a point
  int32_t StreamPos = 0;         // length of the page's content stream when the word was added
  int32_t FBaseLineShift = 0;    // top of the text box to the baseline, points
  int32_t CharSpacing = 0;       // after every glyph, hundredths of a point (the font's letter spacing)
  const std::string* Features = nullptr;  // what it is shaped with (TFontManager::SetFeatures)
  bool Shaped = false;                    // shaping changed it: drawn by its glyphs, not its characters
};

}  // namespace folium

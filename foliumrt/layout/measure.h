#pragma once
// Text measurement for the layout. A font is selected for measuring, which also
// makes it the font registry's current font so that every character measured
// afterwards is recorded as used by it; widths then come in hundredths of a point.

#include <cstdint>
#include <string_view>

namespace folium {

class TFont;

// Selects Font for the CalcStringWidth calls that follow and sets
// CalcFontHeight and CalcFontShift.
void SetFontForCalc(const TFont& Font);

// Width of str in the font last selected, hundredths of a point.
int32_t CalcStringWidth(std::u16string_view str);

// Em height of the selected font in points (text height minus internal leading).
int32_t CalcFontHeight() noexcept;
// Half the selected font's descent, rounded toward zero.
int32_t CalcFontShift() noexcept;

}  // namespace folium

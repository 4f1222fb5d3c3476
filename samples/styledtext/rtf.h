#pragma once
// Reading and writing Rich Text Format files as the styled-text model.
//
// The reader takes what word processors, converters and editors write: groups
// and destinations, the font table (names, character sets, pitch), the colour
// table, the common character and paragraph properties, \'hh bytes in the
// font's code page and \uN characters with their \ucN fallbacks. Pictures,
// objects, style sheets, headers and every destination it does not know are
// skipped. Malformed input gives EFormatError or a best-effort document; the
// reader never reads outside its input, and its memory and time stay in
// proportion to the input's size.

#include <string>
#include <string_view>

#include "styled_text.h"

namespace styledtext {

// Groups nested deeper than this are refused.
constexpr int kMaxRtfDepth = 1000;

// True when bytes start (after white space) with "{\rtf".
bool LooksLikeRtf(std::string_view bytes) noexcept;

// Throws folium::EFormatError when bytes are not RTF or nest too deep.
TStyledDocument ReadRtf(std::string_view bytes);

// RTF 1 in code page 1252; characters beyond it as \uN with a "?" fallback.
std::string WriteRtf(const TStyledDocument& document);

}  // namespace styledtext

#pragma once
// Glyph names: the Adobe Glyph List name of a character, and the standard
// Macintosh glyph order of the TrueType 'post' table. PDF font encodings and
// the 'post' tables of embedded subsets name glyphs with these, so a viewer
// can turn each name back into its character.
//
// The tables are built once per process on first use and read-only after
// that; reading them from several threads is safe.

#include <cstdint>
#include <string>
#include <vector>

#include <folium/core/hash.h>

namespace folium {

// Character -> glyph name, one name per code point the glyph list knows.
const THashStr& PSNames();
// Character -> standard glyph index 3 to 257 (each index once).
const THashInt& PSStd();
// The 258 standard glyph names in index order.
const std::vector<std::string>& PSStdNames();

// The glyph list's name of the character, else "uni" and four or more
// upper-case hexadecimal digits (uni0080).
std::string GlyphPostScriptName(int32_t Unicode);
// The character's index in the standard glyph order; 0 when it has none.
int32_t StandardPostScriptIndex(int32_t Unicode);
// The standard name at Index; empty outside 0..257.
std::string StandardPostScriptName(int32_t Index);

}  // namespace folium

#pragma once
// Checks a font face before the registry first measures or embeds it, so that
// a damaged file fails with a message instead of giving empty or undecodable
// glyphs in a document that was reported as written.

#include <cstdint>
#include <string>
#include <string_view>

#include <folium/platform/font_data.h>

namespace folium {

// The first problem that makes face FaceIndex of the font file that Face
// serves unusable (see CheckFace), in words such as "its 'hmtx' table lies
// past the end of the file"; empty when the face can be used.
std::string FaceProblem(TFontDataSource& Face, int32_t FaceIndex);

// Checks face FaceIndex of the font file that Face serves (tag 0 gives the
// whole file): the table directory and every table lie inside the file; the
// tables a document needs are present ('cmap', 'head', 'hhea', 'hmtx', 'maxp',
// and 'loca' with 'glyf', or 'CFF ' for a CFF-flavoured face); 'head', 'hhea',
// 'maxp' and 'hmtx' are long enough and consistent; every 'loca' range lies
// inside 'glyf'; every glyph record parses within its range and its
// components name existing glyphs. Throws EFormatError "Font file "FileName"
// cannot be used: ..." naming the first problem.
void CheckFace(TFontDataSource& Face, int32_t FaceIndex, std::string_view FileName);

}  // namespace folium

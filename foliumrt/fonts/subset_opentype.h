#pragma once
// Subsets of CFF-flavoured OpenType faces ('OTTO', .otf and OpenType
// collections), made with HarfBuzz's subsetter: the TrueType subsetter rebuilds
// 'glyf' and 'loca', which such faces do not have.

#include <cstdint>
#include <span>
#include <string>

#include <folium/platform/font_data.h>

namespace folium {

// Whether the face's outlines are CFF: it has a 'CFF ' or 'CFF2' table and no 'glyf'.
bool IsCffFace(TFontDataSource& Face);

// An OpenType program holding glyph 0 (.notdef) and the glyphs of the
// characters, with a Unicode character map of them and the CFF outlines,
// made from face FaceIndex of the font file Face serves (tag 0). Layout tables
// are left out. Empty when the face cannot be subset, and for CID-keyed CFF
// and CFF2 outlines, which have no glyph names and need a CID font.
std::string SubsetOpenType(TFontDataSource& Face, int32_t FaceIndex, std::span<const int32_t> Chars);

}  // namespace folium

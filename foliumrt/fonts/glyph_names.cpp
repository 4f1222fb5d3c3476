#include "fonts/glyph_names.h"

#include "core/number_text.h"

namespace folium {

namespace glyph_data {
// In glyph_names_data.cpp, written by scripts/gen_glyph_names.py.
extern const int32_t kGlyphNameCount;
extern const uint8_t kGlyphNamesPacked[];
extern const char* const kStandardGlyphNames[258];
extern const uint16_t kStandardGlyphCodes[258];
}  // namespace glyph_data

const THashStr& PSNames() {
  static const THashStr table = [] {
    THashStr t;
    t.Reserve(glyph_data::kGlyphNameCount);  // the names come in the order of their codes
    const uint8_t* p = glyph_data::kGlyphNamesPacked;
    for (;;) {
      const int32_t code = p[0] | (p[1] << 8);
      if (code == 0) break;
      const uint8_t len = p[2];
      t.Put(code, std::string(reinterpret_cast<const char*>(p + 3), len));
      p += 3 + len;
    }
    return t;
  }();
  return table;
}

const THashInt& PSStd() {
  static const THashInt table = [] {
    THashInt t;
    for (int32_t i = 3; i < 258; ++i) t.Put(glyph_data::kStandardGlyphCodes[i], i);
    return t;
  }();
  return table;
}

const std::vector<std::string>& PSStdNames() {
  static const std::vector<std::string> names(glyph_data::kStandardGlyphNames, glyph_data::kStandardGlyphNames + 258);
  return names;
}

std::string GlyphPostScriptName(int32_t Unicode) {
  const std::string& name = PSNames().Get(Unicode);
  if (!name.empty()) return name;
  // Beyond the Basic Multilingual Plane a name spells the character with "u"
  // and five or six digits; "uni" takes four-digit UTF-16 units only.
  return Unicode > 0xFFFF ? "u" + IntToAnsiHex(Unicode, 5) : "uni" + IntToAnsiHex(Unicode, 4);
}

int32_t StandardPostScriptIndex(int32_t Unicode) {
  if (Unicode >= 32 && Unicode <= 126) return Unicode - 29;
  return PSStd().Get(Unicode);
}

std::string StandardPostScriptName(int32_t Index) {
  if (Index < 0 || Index > 257) return {};
  return PSStdNames()[static_cast<size_t>(Index)];
}

}  // namespace folium

#include "fonts/shaper.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>

#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/font_services.h>

#include "core/reverse_text.h"
#include "fonts/subset_opentype.h"

namespace folium {

namespace {

template <class T, void (*Destroy)(T*)>
struct THbDeleter {
  void operator()(T* p) const { Destroy(p); }
};
using THbFont = std::unique_ptr<hb_font_t, THbDeleter<hb_font_t, hb_font_destroy>>;
using THbBuffer = std::unique_ptr<hb_buffer_t, THbDeleter<hb_buffer_t, hb_buffer_destroy>>;

// The em of the shaped positions: ten thousand units, as the face's widths are measured.
constexpr int kEm = 10000;

// features as HarfBuzz features; tokens it cannot read are left out.
std::vector<hb_feature_t> ParseFeatures(std::string_view features) {
  std::vector<hb_feature_t> out;
  while (!features.empty()) {
    const size_t comma = features.find(',');
    std::string_view token = features.substr(0, comma);
    features = comma == std::string_view::npos ? std::string_view() : features.substr(comma + 1);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    hb_feature_t feature;
    if (!token.empty() && hb_feature_from_string(token.data(), static_cast<int>(token.size()), &feature))
      out.push_back(feature);
  }
  return out;
}

// Printable ASCII characters, by their glyphs in a face.
using TAsciiGlyphs = std::unordered_map<hb_codepoint_t, std::u16string>;

// Marks in pairs (128 times the first character plus the second) the pairs
// of printable ASCII characters whose glyphs the face's kerning table names.
// False when the table holds more than horizontal pairs (format 0), which
// HarfBuzz could apply in ways a pair does not show.
bool ReadKerningPairs(hb_face_t* face, const TAsciiGlyphs& glyphs, std::bitset<128 * 128>& pairs) {
  using THbBlob = std::unique_ptr<hb_blob_t, THbDeleter<hb_blob_t, hb_blob_destroy>>;
  const THbBlob blob(hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n')));
  unsigned length = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob.get(), &length));
  if (length == 0) return true;
  const auto u16 = [&](size_t at) { return static_cast<uint32_t>(data[at] << 8 | data[at + 1]); };
  if (length < 4 || u16(0) != 0) return false;  // Apple's tables (version 1)
  const uint32_t tables = u16(2);
  size_t at = 4;
  for (uint32_t t = 0; t < tables; ++t) {
    if (at + 14 > length) return false;
    const uint32_t subtableLength = u16(at + 2);
    const uint32_t coverage = u16(at + 4);
    // Format 0, horizontal, neither minimum values nor cross-stream.
    if ((coverage >> 8) != 0 || (coverage & 0x07) != 0x01) return false;
    const uint32_t count = u16(at + 6);
    const size_t first = at + 14;
    if (first + 6 * size_t{count} > length) return false;
    for (uint32_t k = 0; k < count; ++k) {
      const auto left = glyphs.find(u16(first + 6 * k));
      const auto right = glyphs.find(u16(first + 6 * k + 2));
      if (left == glyphs.end() || right == glyphs.end()) continue;
      for (const char16_t a : left->second)
        for (const char16_t b : right->second) pairs.set(size_t{a} * 128 + b);
    }
    // The length of a long last subtable overflows; the pairs' count is what counts.
    if (t + 1 < tables && subtableLength < 14 + 6 * size_t{count}) return false;
    at += subtableLength;
  }
  return true;
}

}  // namespace

// Printable ASCII characters (32 to 126) that shaping in a face with some
// features leaves alone, by the script HarfBuzz finds in the run: Latin when
// it has a letter, none when it has not. Kerned: the character pairs of the
// face's kerning table. Usable: false for a face that is always shaped.
struct TShaper::TPlainChars {
  bool Usable = false;
  std::bitset<128> WithLetter;
  std::bitset<128> WithoutLetter;
  std::bitset<128 * 128> Kerned;
};

// A face as HarfBuzz reads it, with the runs shaped in it by features and text.
struct TShaper::TFace {
  THbFont Font;
  TFontHandle* Handle = nullptr;
  std::unordered_map<std::string, TShapedRuns> Runs;
  std::string LastFeatures;
  TShapedRuns* LastRuns = nullptr;
  std::vector<hb_feature_t> Features;
  std::unordered_map<std::string, TPlainChars> Plain;  // by features
  std::string LastPlainFeatures;
  const TPlainChars* LastPlain = nullptr;
};

TShaper::TShaper() = default;
TShaper::~TShaper() = default;

TShaper::TFace* TShaper::FaceOf(TPhysicalFont& face) {
  if (&face == FLastPhysical) return FLastFace;
  std::unique_ptr<TFace>& entry = FFaces[&face];
  if (!entry) {
    entry = std::make_unique<TFace>();
    try {
      // CFF faces are written as OpenType subsets that find glyphs by
      // character only: they are drawn by their characters.
      if (!face.IsRaster() && face.Damage().empty() && !IsCffFace(face.GetHandle())) {
        TFontHandle& handle = face.GetHandle();
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(handle.FileName().c_str());
        if (blob) {
          hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(std::max(handle.FaceIndex(), 0)));
          hb_blob_destroy(blob);
          if (hb_face_get_glyph_count(hbFace) > 0) {
            entry->Font.reset(hb_font_create(hbFace));
            hb_font_set_scale(entry->Font.get(), kEm, kEm);
            entry->Handle = &handle;
          }
          hb_face_destroy(hbFace);
        }
      }
    } catch (const EFolium&) {
      entry->Font.reset();
    }
  }
  FLastPhysical = &face;
  FLastFace = entry.get();
  return FLastFace;
}

bool TShaper::HasRightToLeftLetter(std::u16string_view text) noexcept {
  for (size_t i = 0; i < text.size();) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    switch (u_charDirection(c)) {
      case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE: case U_RIGHT_TO_LEFT_ISOLATE:
        return true;
      default:
        break;
    }
  }
  return false;
}

std::u16string_view GlyphText(const TShapedGlyph& glyph, std::u16string_view text, std::u16string& scratch) {
  const std::u16string_view own = text.substr(glyph.TextBegin, glyph.TextEnd - glyph.TextBegin);
  if (!glyph.Reversed) return own;
  scratch.assign(own);
  ReverseCharacters(scratch);
  return scratch;
}

bool TShaper::CanShape(TPhysicalFont& face) { return FaceOf(face)->Font != nullptr; }

const TShaper::TPlainChars& TShaper::PlainCharsOf(TFace& face, std::string_view features) {
  const auto [entry, added] = face.Plain.try_emplace(std::string(features));
  TPlainChars& plain = entry->second;
  if (!added || !face.Font) return plain;
  hb_face_t* hbFace = hb_font_get_face(face.Font.get());
  // Apple's layout tables replace or add to the OpenType ones.
  for (const hb_tag_t tag : {HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'), HB_TAG('k', 'e', 'r', 'x'),
                             HB_TAG('t', 'r', 'a', 'k')}) {
    hb_blob_t* table = hb_face_reference_table(hbFace, tag);
    const bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    if (present) return plain;
  }
  TAsciiGlyphs glyphs;
  for (char16_t c = 32; c < 127; ++c) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(face.Font.get(), c, &glyph)) glyphs[glyph].push_back(c);
  }
  if (!ReadKerningPairs(hbFace, glyphs, plain.Kerned)) return plain;
  // The lookups HarfBuzz applies to a run as Shape sets it up, one with a
  // letter and one without; a character whose glyph none of them touches
  // keeps its glyph and advance.
  static const hb_language_t kDefaultLanguage = hb_language_get_default();
  const std::vector<hb_feature_t> parsed = ParseFeatures(features);
  hb_set_t* lookups = hb_set_create();
  hb_set_t* touched = hb_set_create();
  for (const char16_t sample : {u'a', u'0'}) {
    THbBuffer buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(&sample), 1, 0, 1);
    hb_buffer_set_language(buffer.get(), kDefaultLanguage);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_segment_properties_t properties;
    hb_buffer_get_segment_properties(buffer.get(), &properties);
    hb_shape_plan_t* plan =
        hb_shape_plan_create_cached(hbFace, &properties, parsed.data(), static_cast<unsigned>(parsed.size()), nullptr);
    hb_set_clear(touched);
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
      hb_set_clear(lookups);
      hb_ot_shape_plan_collect_lookups(plan, table, lookups);
      for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
        hb_ot_layout_lookup_collect_glyphs(hbFace, table, lookup, touched, touched, touched, touched);
    }
    hb_shape_plan_destroy(plan);
    std::bitset<128>& chars = sample == u'a' ? plain.WithLetter : plain.WithoutLetter;
    for (const auto& [glyph, characters] : glyphs)
      if (!hb_set_has(touched, glyph))
        for (const char16_t c : characters) chars.set(c);
  }
  hb_set_destroy(touched);
  hb_set_destroy(lookups);
  plain.Usable = true;
  return plain;
}

bool TShaper::ShapesPlainly(TPhysicalFont& physical, std::u16string_view text, std::string_view features) {
  TFace& face = *FaceOf(physical);
  if (!face.Font || text.empty()) return false;
  if (!face.LastPlain || face.LastPlainFeatures != features) {
    face.LastPlainFeatures.assign(features);
    face.LastPlain = &PlainCharsOf(face, features);
  }
  const TPlainChars& plain = *face.LastPlain;
  if (!plain.Usable) return false;
  bool letter = false;
  bool withLetter = true;
  bool withoutLetter = true;
  size_t previous = 0;
  for (const char16_t c : text) {
    if (c < 32 || c > 126 || (previous != 0 && plain.Kerned[previous * 128 + c])) return false;
    letter = letter || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    withLetter = withLetter && plain.WithLetter[c];
    withoutLetter = withoutLetter && plain.WithoutLetter[c];
    if (!withLetter && (letter || !withoutLetter)) return false;
    previous = c;
  }
  return letter ? withLetter : withoutLetter;
}

const TShapedRun& TShaper::Shape(TPhysicalFont& physical, std::u16string_view text, std::string_view features) {
  TFace& face = *FaceOf(physical);
  if (!face.LastRuns || face.LastFeatures != features) {
    face.LastFeatures.assign(features);
    face.LastRuns = &face.Runs[face.LastFeatures];
    face.Features = ParseFeatures(features);
  }
  if (const auto known = face.LastRuns->find(text); known != face.LastRuns->end()) return known->second;
  // Runs that need no shaping are not kept: one number of a table is seldom
  // written twice.
  static const TShapedRun kPlain;
  if (ShapesPlainly(physical, text, features)) return kPlain;
  TShapedRun& run = face.LastRuns->try_emplace(std::u16string(text)).first->second;
  if (!face.Font) return run;

  THbBuffer buffer(hb_buffer_create());
  hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  // HarfBuzz makes its default language on first use, with atomics the
  // thread sanitizer cannot see in Debian's uninstrumented build; made once
  // here, behind a guarded static, every thread's later use is ordered after it.
  static const hb_language_t kDefaultLanguage = hb_language_get_default();
  hb_buffer_set_language(buffer.get(), kDefaultLanguage);
  hb_buffer_guess_segment_properties(buffer.get());
  // A right-to-left script's digits (Arabic-Indic ones, say) read left to
  // right: a run without a right-to-left letter is shaped left to right.
  if (HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer.get())) && !HasRightToLeftLetter(text))
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
  // Joiners, soft hyphens and other invisible characters act on their
  // neighbours and draw nothing.
  hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape(face.Font.get(), buffer.get(), face.Features.data(), static_cast<unsigned>(face.Features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), nullptr);

  // Where each cluster ends: at the next cluster's start in text order.
  std::vector<uint32_t> starts;
  starts.reserve(count);
  for (unsigned i = 0; i < count; ++i) starts.push_back(info[i].cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  run.Glyphs.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    TShapedGlyph& g = run.Glyphs[i];
    g.Glyph = info[i].codepoint;
    g.Cluster = info[i].cluster;
    const auto next = std::upper_bound(starts.begin(), starts.end(), g.Cluster);
    g.ClusterEnd = next == starts.end() ? static_cast<uint32_t>(text.size()) : *next;
    // HarfBuzz's advances until the glyph is known to need its own width.
    g.Nominal = hb_font_get_glyph_h_advance(face.Font.get(), g.Glyph);
    g.Advance = pos[i].x_advance;
    g.XOffset = pos[i].x_offset;
    g.YOffset = pos[i].y_offset;
  }
  // Each cluster's characters to its glyphs, in reading order.
  const bool rtl = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer.get()));
  for (unsigned first = 0; first < count;) {
    unsigned end = first;
    while (end < count && info[end].cluster == info[first].cluster) ++end;
    const uint32_t textEnd = run.Glyphs[first].ClusterEnd;
    uint32_t at = info[first].cluster;
    for (unsigned k = 0; k < end - first; ++k) {
      TShapedGlyph& g = run.Glyphs[rtl ? end - 1 - k : first + k];
      const bool last = k + 1 == end - first;
      g.TextBegin = at;
      if (at < textEnd) {
        at += text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < textEnd ? 2 : 1;
        if (last) at = textEnd;
      }
      g.TextEnd = at;
    }
    first = end;
  }
  // A glyph is its character's own when its cluster is that one character
  // and drawn by this glyph alone.
  for (unsigned i = 0; i < count; ++i) {
    TShapedGlyph& g = run.Glyphs[i];
    const bool alone = (i == 0 || info[i - 1].cluster != g.Cluster) && (i + 1 == count || info[i + 1].cluster != g.Cluster);
    // The cluster's visible characters: invisible ones (a soft hyphen, a
    // joiner) that shaping removed join the cluster before them.
    uint32_t visible = 0;
    char32_t ch = 0;
    for (uint32_t k = g.Cluster; k < g.ClusterEnd; ++k) {
      char32_t c = text[k];
      if (c >= 0xD800 && c <= 0xDBFF && k + 1 < g.ClusterEnd) c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
      if (hb_unicode_general_category(hb_unicode_funcs_get_default(), c) == HB_UNICODE_GENERAL_CATEGORY_FORMAT) continue;
      if (visible++ == 0) ch = c;
    }
    hb_codepoint_t nominal = 0;
    // A character the face lacks is drawn by the character too, as its
    // missing-glyph box.
    const bool has = visible == 1 && hb_font_get_nominal_glyph(face.Font.get(), ch, &nominal);
    g.Plain = alone && visible == 1 && (has ? nominal == g.Glyph : g.Glyph == 0);
    g.Char = ch;
    if (!g.Plain) {
      // Measured as the face's widths are, the shaped change kept.
      int32_t own = 0;
      if (!face.Handle->GetGlyphWidth(g.Glyph, own)) own = g.Nominal;
      g.Advance += own - g.Nominal;
      g.Nominal = own;
    }
    const bool inOrder = i == 0 || g.Cluster > run.Glyphs[i - 1].Cluster;
    if (!g.Plain || !inOrder || g.Advance != g.Nominal || g.XOffset != 0 || g.YOffset != 0) run.Trivial = false;
  }
  // Clusters whose glyphs do not give their text back one by one.
  const auto nominalOf = [&face](char32_t c) {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(face.Font.get(), c, &glyph) ? glyph : ~hb_codepoint_t{0};
  };
  for (unsigned first = 0; first < count;) {
    unsigned end = first;
    while (end < count && run.Glyphs[end].Cluster == run.Glyphs[first].Cluster) ++end;
    bool actual = false;
    for (unsigned i = first; i < end; ++i) {
      TShapedGlyph& g = run.Glyphs[i];
      size_t chars = 0;
      bool letters = true;  // every character a right-to-left letter
      for (uint32_t k = g.TextBegin; k < g.TextEnd; ++k) {
        if (text[k] >= 0xDC00 && text[k] <= 0xDFFF) continue;
        ++chars;
        const UCharDirection d = u_charDirection(text[k]);
        letters = letters && (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC);
      }
      if (rtl) {
        g.Reversed = chars > 1 && letters;
        continue;
      }
      bool other = false;  // the glyph is another character's of the cluster
      if (end - first > 1) {
        for (uint32_t k = g.Cluster; k < g.ClusterEnd && !other; ++k) {
          if (k >= g.TextBegin && k < g.TextEnd) continue;
          other = text[k] < 0xD800 || text[k] > 0xDFFF ? nominalOf(text[k]) == g.Glyph : false;
        }
      }
      actual = actual || chars == 0 || g.YOffset != 0 || other;
    }
    for (unsigned i = first; i < end; ++i) run.Glyphs[i].Actual = actual;
    first = end;
  }
  // Every character must have its glyph for the run to be drawn by characters.
  if (run.Trivial) {
    size_t chars = 0;
    for (size_t k = 0; k < text.size(); ++k)
      if (text[k] < 0xDC00 || text[k] > 0xDFFF) ++chars;
    if (chars != count) run.Trivial = false;
  }
  return run;
}

}  // namespace folium

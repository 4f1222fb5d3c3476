// The runs the shaper draws character by character without asking HarfBuzz
// are runs HarfBuzz leaves alone: every glyph its character's own, in order,
// advancing by its own width.

#include <gtest/gtest.h>

#include <hb.h>

#include <memory>
#include <string>

#include <folium/fonts/font_manager.h>
#include <folium/platform/font.h>

#include "fonts/shaper.h"
#include "support/test_support.h"

namespace folium {
namespace {

struct THbFontDeleter {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

std::unique_ptr<hb_font_t, THbFontDeleter> OpenFace(const std::string& path) {
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  std::unique_ptr<hb_font_t, THbFontDeleter> font(hb_font_create(face));
  hb_face_destroy(face);
  return font;
}

// What HarfBuzz makes of text, set up as the shaper sets up a run: "" when it
// leaves every character alone, else the first change it made.
std::string ChangeByShaping(hb_font_t* font, std::u16string_view text, const std::string& features) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  hb_buffer_set_language(buffer, hb_language_get_default());
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  std::vector<hb_feature_t> parsed;
  for (size_t at = 0; at < features.size();) {
    const size_t comma = std::min(features.find(',', at), features.size());
    hb_feature_t feature;
    if (hb_feature_from_string(features.data() + at, static_cast<int>(comma - at), &feature)) parsed.push_back(feature);
    at = comma + 1;
  }
  hb_shape(font, buffer, parsed.data(), static_cast<unsigned>(parsed.size()));
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  std::string change;
  if (count != text.size()) change = "glyph count " + std::to_string(count);
  for (unsigned i = 0; i < count && change.empty(); ++i) {
    hb_codepoint_t nominal = 0;
    hb_font_get_nominal_glyph(font, text[i], &nominal);
    if (info[i].cluster != i || info[i].codepoint != nominal) change = "glyph " + std::to_string(i);
    else if (pos[i].x_advance != hb_font_get_glyph_h_advance(font, nominal)) change = "advance " + std::to_string(i);
    else if (pos[i].x_offset != 0 || pos[i].y_offset != 0) change = "offset " + std::to_string(i);
  }
  hb_buffer_destroy(buffer);
  return change;
}

class ShaperPlainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnumerateFonts(fm, *test::TestFontConfig());
    fm.Reset();
  }
  TFontManager fm;
};

TEST_F(ShaperPlainTest, RunsLeftUnshapedAreThoseShapingLeavesAlone) {
  struct TCase {
    const char* Family;
    bool Bold;
    std::string Features;
  };
  const TCase cases[] = {{"Liberation Sans", false, ""},     {"Liberation Sans", true, "-kern"},
                         {"Liberation Serif", false, ""},    {"Liberation Serif", true, "+frac,+onum"},
                         {"DejaVu Sans", false, ""},         {"DejaVu Serif", false, "-liga,+smcp"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Family) + (c.Bold ? " bold" : "") + " [" + c.Features + "]");
    TShaper shaper;
    TPhysicalFont& face = *fm.SelectFont(c.Family, c.Bold, false).PhysFont;
    const auto font = OpenFace(face.LogFont.FileName);
    // Every pair of printable ASCII characters, alone (no letter: no
    // script) and after a letter (Latin).
    int plain = 0;
    for (const std::u16string prefix : {u"", u"a"})
      for (char16_t a = 32; a < 127; ++a)
        for (char16_t b = 32; b < 127; ++b) {
          const std::u16string text = prefix + a + b;
          if (!shaper.ShapesPlainly(face, text, c.Features)) continue;
          ++plain;
          EXPECT_EQ(ChangeByShaping(font.get(), text, c.Features), "") << std::string(text.begin(), text.end());
        }
    // Digits alone are left alone in each of these faces.
    EXPECT_GT(plain, 10 * 10) << "too few runs left unshaped";
  }
}

TEST_F(ShaperPlainTest, KernedTextAndOtherCharactersAreShaped) {
  TShaper shaper;
  TPhysicalFont& sans = *fm.SelectFont("Liberation Sans", false, false).PhysFont;
  struct TCase {
    std::u16string_view Text;
    bool Plain;
  };
  const TCase cases[] = {
      {u"44,367.8", true},   {u"2,239,182", true}, {u"", false},       {u"1,114,218", false},  // "11" is a kerning pair
      {u"AV", false},        {u"Te", false},       {u"ab", false},     {u"caf\u00e9", false},  // letters kern
      {u"12\t3", false},     {u"\u0661\u0662", false}};
  for (const TCase& c : cases)
    EXPECT_EQ(shaper.ShapesPlainly(sans, c.Text, ""), c.Plain) << std::string(c.Text.begin(), c.Text.end());
  // Shaping still gives the kerned run its glyphs.
  EXPECT_FALSE(shaper.Shape(sans, u"AV", "").Trivial);
  EXPECT_TRUE(shaper.Shape(sans, u"44,367.8", "").Trivial);
}

}  // namespace
}  // namespace folium

#pragma once
// Shaping with HarfBuzz: a run of text in one face becomes glyphs with their
// advances and offsets, in drawing order (left to right on the page). A run's
// direction comes from its script (Arabic and Hebrew right to left).
//
// One shaper belongs to one font manager, so one thread uses it. Shaped runs
// are kept by face, features and text: a document sets the same words again
// and again, and measuring, recording and writing a word each ask for it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folium {

class TPhysicalFont;

// One glyph of a shaped run; lengths in ten-thousandths of an em.
struct TShapedGlyph {
  uint32_t Glyph = 0;
  uint32_t Cluster = 0;       // the UTF-16 offset in the run of the first character it shows
  uint32_t ClusterEnd = 0;    // where that cluster's characters end
  int32_t Advance = 0;        // as shaped (kerning included)
  int32_t Nominal = 0;        // the glyph's own advance
  int32_t XOffset = 0;
  int32_t YOffset = 0;        // upwards
  // The characters the glyph stands for in extracted text (UTF-16 offsets in
  // the run): a cluster's characters go to its glyphs one each in reading
  // order, the last glyph taking the rest, so that the glyphs read in order
  // give the cluster's text; a cluster with more glyphs than characters
  // leaves its last glyphs none.
  uint32_t TextBegin = 0;
  uint32_t TextEnd = 0;
  bool Plain = false;         // the glyph of its cluster's one character, as the character map gives it
  char32_t Char = 0;          // that character
  // The cluster's text cannot be read back from its glyphs one by one: in
  // left-to-right text, a glyph stands for none of it, a mark sits off the
  // baseline, or the glyphs were reordered. Such a cluster is written with
  // its text beside its glyphs.
  bool Actual = false;
  // A right-to-left ligature of letters (lam with alef): readers take a
  // glyph's characters in drawing order and then reverse right-to-left
  // runs, so its characters are given in drawing order too.
  bool Reversed = false;
};

// The characters glyph stands for in extracted text, of the run's text:
// reversed for a right-to-left ligature (scratch holds them then).
std::u16string_view GlyphText(const TShapedGlyph& glyph, std::u16string_view text, std::u16string& scratch);

struct TShapedRun {
  std::vector<TShapedGlyph> Glyphs;
  // Every glyph is its character's own, in text order, advancing by its own
  // width: shaping changed nothing, and the run may be drawn character by
  // character.
  bool Trivial = true;
};

// Hashes UTF-16 text as it is looked up, without copying it.
struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const noexcept { return std::hash<std::u16string_view>{}(text); }
};
using TShapedRuns = std::unordered_map<std::u16string, TShapedRun, TTextHash, std::equal_to<>>;

class TShaper {
 public:
  TShaper();
  TShaper(const TShaper&) = delete;
  TShaper& operator=(const TShaper&) = delete;
  ~TShaper();

  // Whether face can be shaped: an outline face whose file HarfBuzz reads.
  bool CanShape(TPhysicalFont& face);
  // text shaped in face with features ("-kern,-liga", HarfBuzz's feature
  // syntax, comma separated; empty: the defaults, kerning and standard
  // ligatures on). The reference is valid until the next call. A run that
  // ShapesPlainly comes back Trivial without its glyphs.
  const TShapedRun& Shape(TPhysicalFont& face, std::u16string_view text, std::string_view features);
  // Whether text has a letter of a right-to-left script (or a control
  // opening right-to-left text); without one it is shaped left to right.
  static bool HasRightToLeftLetter(std::u16string_view text) noexcept;
  // Whether shaping text in face with features is known to change nothing
  // without asking HarfBuzz: printable ASCII characters that no lookup the
  // features apply touches, no two neighbours a kerning pair of the face.
  bool ShapesPlainly(TPhysicalFont& face, std::u16string_view text, std::string_view features);

 private:
  struct TFace;
  struct TPlainChars;
  TFace* FaceOf(TPhysicalFont& face);
  static const TPlainChars& PlainCharsOf(TFace& face, std::string_view features);

  std::unordered_map<const TPhysicalFont*, std::unique_ptr<TFace>> FFaces;
  TFace* FLastFace = nullptr;
  const TPhysicalFont* FLastPhysical = nullptr;
};

}  // namespace folium

#pragma once
// The installed fonts as the library sees them: enumeration of every face through
// fontconfig, font description records, and face objects (FreeType) that measure
// characters, report text metrics, hand out raw sfnt tables and render glyphs.
// A face object plays the part of a font handle selected into a memory context:
// whatever the font registry measures or reads goes to the face it holds.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/export.h>
#include <folium/platform/font_data.h>

namespace folium {

// Font kinds as enumeration reports them, as bits. A face of kind exactly
// kFontTypeRaster is a bitmap-only face; every other kind is an outline face.
constexpr int32_t kFontTypeRaster = 1;
constexpr int32_t kFontTypeDevice = 2;
constexpr int32_t kFontTypeTrueType = 4;

// Output precision that admits outline faces only when a face has to be found by
// name; a bitmap face named by its file stands for itself (TFontHandle::Create).
constexpr uint8_t kOutPrecisionOutlineOnly = 7;

// Weights on the 100..900 scale.
constexpr int32_t kWeightRegular = 400;
constexpr int32_t kWeightBold = 700;

// A font description record. Height below 0 sets the em height in pixels, above 0
// the character cell height (em plus internal leading); 0 asks for the default
// em of 12 pixels. EmHundredths, when above 0 with a negative Height, gives the
// em more finely, in hundredths of a pixel (10.5 pixels: Height -11, 1050). FileName and FaceIndex say which installed face the record
// stands for; a record without a file name is resolved by name (FaceName,
// Weight, Italic) through fontconfig.
struct FOLIUM_API TLogFont {
  int32_t Height = 0;
  int32_t EmHundredths = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = kWeightRegular;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  uint8_t CharSet = 1;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;
  std::u16string FaceName;  // at most kLogFontFaceSize - 1 units
  std::string FileName;     // empty: resolve by name
  int32_t FaceIndex = 0;    // face within the file (collections, named instances)
};

constexpr size_t kLogFontFaceSize = 32;
constexpr size_t kLogFontFullNameSize = 64;

// One face as enumeration reports it: the description record (em height not set),
// the face's full name, its style name and its kind.
struct FOLIUM_API TEnumLogFont {
  TLogFont LogFont;
  std::u16string FullName;  // at most kLogFontFullNameSize - 1 units
  std::u16string Style;
  int32_t FontType = kFontTypeTrueType;
};

class TFallbackFaces;

// A fontconfig configuration: which font files are installed.
class FOLIUM_API TFontConfig : public std::enable_shared_from_this<TFontConfig> {
 public:
  TFontConfig(const TFontConfig&) = delete;
  TFontConfig& operator=(const TFontConfig&) = delete;
  ~TFontConfig();

  // The machine's own configuration (fontconfig's configuration files).
  static std::shared_ptr<TFontConfig> System();
  // A configuration that sees only the fonts under the given directories and keeps
  // its cache in cacheDir; nothing of the machine's configuration is read.
  static std::shared_ptr<TFontConfig> FromDirectories(const std::vector<std::string>& directories,
                                                      const std::string& cacheDir);

  // Every installed face that the registry can use: outline faces with sfnt tables
  // (TrueType and OpenType, faces inside collections included) as kFontTypeTrueType,
  // bitmap-only faces as kFontTypeRaster. Ordered by family, file and face index,
  // so that the same installation always enumerates the same way.
  std::vector<TEnumLogFont> EnumerateFaces() const;

  // The face fontconfig chooses for a family, weight and italic flag, outline faces
  // only when outlineOnly; false when nothing matches.
  bool MatchFace(std::u16string_view family, int32_t weight, bool italic, bool outlineOnly,
                 std::string& fileName, int32_t& faceIndex) const;

  // Every installed face in the order fontconfig falls back from a family,
  // weight and italic flag: the family itself first, then the faces its rules
  // name for the family (sans-serif ones for a sans family, say), then the rest.
  std::unique_ptr<TFallbackFaces> FallbackFaces(std::u16string_view family, int32_t weight, bool italic) const;

  struct TImpl;

 private:
  explicit TFontConfig(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
};

// A fallback list (TFontConfig::FallbackFaces): faces, best first, with the
// characters each one's character map covers as fontconfig recorded them.
class FOLIUM_API TFallbackFaces {
 public:
  struct TFace {
    std::string FileName;
    int32_t FaceIndex = 0;
    bool TrueTypeOutlines = false;  // 'glyf' outlines (not CFF, not bitmaps only)
  };
  TFallbackFaces(const TFallbackFaces&) = delete;
  TFallbackFaces& operator=(const TFallbackFaces&) = delete;
  ~TFallbackFaces();

  size_t Count() const noexcept;
  const TFace& Face(size_t i) const;
  // Whether face i's character map has the character (a Unicode scalar value).
  bool HasChar(size_t i, char32_t ch) const;

  struct TImpl;

 private:
  friend class TFontConfig;
  explicit TFallbackFaces(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
};

// Metric-compatible families of a family by fontconfig's alias rules (Arial gives
// Liberation Sans, Arimo, ...), best first, the family itself left out. Names are
// UTF-8. Only the alias rules are consulted, never generic fallbacks, so a name
// that no rule knows gives an empty list.
FOLIUM_API std::vector<std::string> MetricAliases(std::string_view family);

// Text metrics of a face at its size, in pixels.
struct FOLIUM_API TTextMetric {
  int32_t Height = 0;            // ascent + descent
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;   // height - em height
  int32_t ExternalLeading = 0;
};

// One glyph rendered black on white: Pixels holds Width x Height bytes, row by
// row from the top, 1 for ink and 0 for paper.
struct FOLIUM_API TMonoBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
  bool Ink(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Pixels[static_cast<size_t>(y) * Width + x] != 0;
  }
};

// A face opened at the size its record asks for.
class FOLIUM_API TFontHandle : public TFontDataSource {
 public:
  // Opens the face the record names. When the record has no file name, or its file
  // cannot be opened, the face is found by name through config (the machine's
  // configuration when null; outline faces only for kOutPrecisionOutlineOnly).
  // A bitmap face named by its file is kept whatever the precision: its strike
  // closest to the asked size is scaled to that size (see RenderChar), so no
  // outline face of another design stands in for it. Throws EFolium when no face
  // can be opened.
  static std::unique_ptr<TFontHandle> Create(const TLogFont& logFont, const TFontConfig* config = nullptr);
  ~TFontHandle() override;

  const TLogFont& LogFont() const noexcept;
  const std::string& FileName() const noexcept;
  int32_t FaceIndex() const noexcept;
  bool IsOutline() const noexcept;
  int32_t UnitsPerEm() const noexcept;
  // The em height in pixels (may be fractional for a cell height).
  double EmHeight() const noexcept;

  // Advance width of one character (a UTF-16 unit, or a supplementary-plane
  // character) at this face's em, rounded to an integer (halves up). False when
  // the face has no glyph for it or FreeType fails.
  bool GetCharWidth(char32_t code, int32_t& width);
  // The same for a glyph by its index (glyph 0 is the missing-glyph box).
  bool GetGlyphWidth(uint32_t glyph, int32_t& width);
  // The glyph FreeType's character map gives the character, 0 for none.
  uint32_t GlyphIndex(char32_t code);

  // Metrics as the face's OS/2 (winAscent, winDescent) and hhea values give them;
  // a bitmap face's are its strike's ascent and descent, scaled, with no line gap.
  TTextMetric GetTextMetrics() const;

  // Raw sfnt tables; tag 0 gives the whole font file.
  int64_t GetFontData(uint32_t tag, uint32_t offset, void* buffer, uint32_t length) override;

  // One character drawn with the top-left corner of its character cell at (0, 0)
  // (baseline at the ascent) into a bitmap of width x height pixels. A character
  // the face lacks draws the face's missing-glyph shape. A bitmap face draws its
  // strike's cell scaled to this handle's cell, each pixel taking the strike
  // pixel under its centre: at a whole-number scale every strike pixel becomes a
  // square of scale x scale pixels.
  TMonoBitmap RenderChar(char16_t ch, int32_t width, int32_t height);

  struct TImpl;

 private:
  explicit TFontHandle(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> FImpl;
};

// MulDiv as the platform defines it: a * b / c rounded to the nearest integer,
// halves away from zero; -1 when c is 0.
FOLIUM_API int32_t MulDiv(int32_t a, int32_t b, int32_t c) noexcept;

}  // namespace folium

#pragma once
// A font as documents and drawings describe it: name, size, style, colour. Its
// face is found through the font registry (the same rules as the registry's font
// selection, aliases included) and measured on a 96 dots-per-inch screen.

#include <cstdint>
#include <memory>
#include <string>

#include <folium/export.h>
#include <folium/platform/font_services.h>

namespace folium {

// Pixels per inch of the screen that fonts are measured on.
constexpr int32_t kScreenPixelsPerInch = 96;

// The largest font height in pixels (49,152 points; metafiles in fine logical
// units reach such heights), so that metrics of any text stay inside 32 bits.
inline constexpr int32_t kMaxFontHeight = 65536;
inline constexpr int32_t kMaxFontSize = kMaxFontHeight * 72 / kScreenPixelsPerInch;

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A set of font styles.
class FOLIUM_API TFontStyles {
 public:
  constexpr TFontStyles() noexcept = default;
  constexpr TFontStyles(TFontStyle s) noexcept : FBits(static_cast<uint8_t>(s)) {}  // NOLINT: a style is a set of one
  constexpr bool Contains(TFontStyle s) const noexcept { return (FBits & static_cast<uint8_t>(s)) != 0; }
  constexpr TFontStyles& Include(TFontStyle s) noexcept { FBits |= static_cast<uint8_t>(s); return *this; }
  constexpr TFontStyles& Exclude(TFontStyle s) noexcept { FBits &= static_cast<uint8_t>(~static_cast<uint8_t>(s)); return *this; }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr uint8_t Bits() const noexcept { return FBits; }
  friend constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) noexcept { a.FBits |= b.FBits; return a; }
  friend constexpr bool operator==(TFontStyles a, TFontStyles b) noexcept { return a.FBits == b.FBits; }

 private:
  uint8_t FBits = 0;
};

constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) noexcept { return TFontStyles(a) | TFontStyles(b); }

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

class FOLIUM_API TFont {
 public:
  TFont() = default;
  TFont(const TFont& other) { Assign(other); }
  TFont& operator=(const TFont& other) { Assign(other); return *this; }
  ~TFont();

  // Copies every property; the copy opens its own face when first measured.
  void Assign(const TFont& source);

  const std::u16string& GetName() const noexcept { return FName; }
  void SetName(std::u16string value);
  // Points; Height = -MulDiv(Size, 96, 72), so Size 10 gives Height -13.
  // Sizes beyond kMaxFontSize either way are taken as kMaxFontSize.
  int32_t GetSize() const noexcept { return -MulDiv(FHeight, 72, kScreenPixelsPerInch); }
  void SetSize(int32_t value);
  // Pixels: negative for the em height, positive for the character cell
  // height; beyond kMaxFontHeight either way taken as kMaxFontHeight.
  int32_t GetHeight() const noexcept { return FHeight; }
  void SetHeight(int32_t value);
  // The em in PDF points, the size a viewer shows and the JSON format's
  // "size": SetEmSize(10) draws 10-point text where SetSize(10) draws 13.
  // A size with a fraction (10.5) is kept to the hundredth of a point, and
  // Height becomes the nearest whole em; a whole size is Height itself, so
  // SetEmSize(10) and SetHeight(-10) are the same font. SetSize and
  // SetHeight drop a fraction. 0 when a character cell height was set instead.
  double GetEmSize() const noexcept { return GetEmHundredths() / 100.0; }
  void SetEmSize(double points);
  // The em in hundredths of a point, fraction included; 0 when a character
  // cell height was set instead.
  int32_t GetEmHundredths() const noexcept {
    return FEmHundredths != 0 ? FEmHundredths : FHeight < 0 ? -100 * FHeight : 0;
  }
  // Whether the em has a fraction that Height does not hold.
  bool HasFractionalEm() const noexcept { return FEmHundredths != 0; }
  TFontStyles GetStyle() const noexcept { return FStyle; }
  void SetStyle(TFontStyles value);
  // 0x00BBGGRR.
  int32_t GetColor() const noexcept { return FColor; }
  void SetColor(int32_t value) noexcept { FColor = value; }
  uint8_t GetCharset() const noexcept { return FCharset; }
  void SetCharset(uint8_t value);
  TFontPitch GetPitch() const noexcept { return FPitch; }
  void SetPitch(TFontPitch value);
  // The language of text in this font, a BCP 47 tag such as "en-US" or "de";
  // empty for the document's language. It chooses the hyphenation patterns;
  // it changes nothing of the face.
  const std::string& GetLanguage() const noexcept { return FLanguage; }
  void SetLanguage(std::string value) { FLanguage = std::move(value); }
  // The OpenType features the text is shaped with, comma separated in
  // HarfBuzz's syntax: "-kern" or "kern=0" turns kerning off, "-liga" the
  // standard ligatures, "+smcp" small capitals on. Empty (the default) keeps
  // the face's defaults: kerning and standard ligatures on.
  const std::string& GetFeatures() const noexcept { return FFeatures; }
  void SetFeatures(std::string value) { FFeatures = std::move(value); }
  // Extra space after every character of the text, hundredths of a point
  // (negative brings letters closer); 0, the default, sets them as the face
  // spaces them. Measured with the text, so lines still fit. Ligatures, which
  // draw several characters as one glyph, are best turned off with it
  // (SetFeatures("-liga")).
  int32_t GetLetterSpacing() const noexcept { return FLetterSpacing; }
  void SetLetterSpacing(int32_t value) noexcept { FLetterSpacing = value; }

  // The description record of this font: its height, weight, italic, underline,
  // strike-out, character set and pitch, and the face the registry resolves its
  // name and style to.
  TLogFont GetLogFont() const;
  // The face at this font's size, opened on first use and kept until a property
  // that changes the face or the size is set.
  TFontHandle& GetHandle() const;

 private:
  std::u16string FName = u"Arial";
  int32_t FHeight = -13;
  int32_t FEmHundredths = 0;  // an em with a fraction, hundredths of a point; 0: the em is -FHeight
  TFontStyles FStyle;
  int32_t FColor = 0;
  uint8_t FCharset = 1;
  TFontPitch FPitch = TFontPitch::fpDefault;
  int32_t FLetterSpacing = 0;
  std::string FLanguage;
  std::string FFeatures;
  mutable std::unique_ptr<TFontHandle> FHandle;
};

// Text metrics of the font on the screen (96 dots per inch), in pixels.
FOLIUM_API TTextMetric GetTextMetrics(const TFont& font);

// The size text in the font is measured and written at, hundredths of a
// point, from its metrics (GetTextMetrics): the em height the metrics report
// (height minus internal leading), or for a fractional em that em itself
// (never above the metrics' whole height).
FOLIUM_API int32_t TextSize(const TFont& font, const TTextMetric& metrics) noexcept;

}  // namespace folium

#pragma once
// The font registry: every installed face grouped by family, the logical fonts a
// document selects, character widths in thousandths of an em, the characters each
// logical font has used, and their division into PDF subsets of at most 255.
//
// Shape, and what may be shared between threads:
//
//  * TFontRegistry, shared by the whole process (FontRegistry()): the installed
//    faces (TPhysicalFont) grouped by family (TPhysicalFamily), listed from
//    fontconfig's cache without opening a font file, and the cache of family
//    names resolved through aliases. Filled once, then never changed; every
//    thread and document reads it. A face's own lazy parts (its opened handle,
//    whether its file is damaged, and its character map) are built once, under
//    the face's locks, and shared too; the FreeType face under a handle is
//    opened once per process and used under its own lock (see TFontHandle).
//  * TFontManager, one per document (its font set): the logical fonts with
//    their used characters and subsets, the current font, the warnings, and
//    the table reader and subsetter. It only reads the registry it was made
//    with. TFolium owns one, measures its text in it through a TTextMeasurer
//    (<folium/fonts/measurer.h>) and hands it to its PDF context in
//    TPdfOptions; FontManager() is a manager of the calling thread's own for
//    work outside a document. So two threads never share a manager, and
//    documents generated on different threads come out exactly as they would
//    one after another.
//
// A further source of faces (fallback faces for characters a font lacks, say)
// belongs in the registry as more shared, immutable data; whatever depends on a
// document's text belongs in the manager.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <set>
#include <tuple>
#include <vector>

#include <folium/core/exception.h>
#include <folium/core/hash.h>
#include <folium/core/name_less.h>
#include <folium/export.h>
#include <folium/platform/font_services.h>

namespace folium {

class TTrueTypeReader;
class TShaper;

// Style value: bit 0 bold, bit 1 italic.
constexpr int32_t FontStyleFromFlags(bool bold, bool italic) noexcept {
  return (bold ? 1 : 0) | (italic ? 2 : 0);
}

// s without its space characters (0x20).
FOLIUM_API std::string RemoveSpaces(std::string_view s);

// Suffixes a referenced font's name takes for a style its face lacks, by style value.
inline constexpr std::array<std::string_view, 4> StyleSuffix = {"", ",Bold", ",Italic", ",BoldItalic"};

// Owning collection keyed by name: sorted, case-insensitive, no duplicate keys.
template <class T>
class TNameCollection {
 public:
  using TMap = std::map<std::string, std::unique_ptr<T>, TNameLess>;

  T* Find(std::string_view key) const {
    const auto it = FItems.find(key);
    return it == FItems.end() ? nullptr : it->second.get();
  }
  // Adds item under key; a key already present is an error.
  T& Add(std::string key, std::unique_ptr<T> item);
  // The item first in key order; an empty collection raises the list index error.
  T& First() const;
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  void Clear() noexcept { FItems.clear(); }
  typename TMap::const_iterator begin() const noexcept { return FItems.begin(); }
  typename TMap::const_iterator end() const noexcept { return FItems.end(); }

 private:
  TMap FItems;
};

template <class T>
T& TNameCollection<T>::Add(std::string key, std::unique_ptr<T> item) {
  if (FItems.find(key) != FItems.end())
    throw EFolium(TErrorCode::kInvalidArgument, "String list does not allow duplicates");
  T& result = *item;
  FItems.emplace(std::move(key), std::move(item));
  return result;
}

template <class T>
T& TNameCollection<T>::First() const {
  if (FItems.empty()) throw EFolium(TErrorCode::kInvalidArgument, "List index out of bounds (0)");
  return *FItems.begin()->second;
}

// One installed face.
class FOLIUM_API TPhysicalFont {
 public:
  TPhysicalFont(std::string family, std::string uniqueName, int32_t style, int32_t fontType, const TLogFont& logFont);
  TPhysicalFont(const TPhysicalFont&) = delete;
  TPhysicalFont& operator=(const TPhysicalFont&) = delete;
  ~TPhysicalFont();

  // Character (UTF-16 unit) to glyph index, read from the face's character map on
  // first use and kept; empty when the face has no usable map. Shared by every
  // document: read it under MapReadLock() where other threads may measure.
  THashInt& GetUnicodeMap();
  // The code that serves code in this face: code itself when the map has a glyph
  // for it; a symbol face's character moved from 0xF000 + code to code (the map
  // keeps a zero entry at 0xF000 + code); else the space, else the smallest code
  // of the map (which raises "Index out of bounds" for an empty map).
  int32_t ServingCode(int32_t code);
  // Whether the face has a glyph for code (a UTF-16 unit or a supplementary-plane
  // character), moving a symbol face's character as ServingCode does. A
  // supplementary character found is added to the map, for the subsetter.
  bool HasGlyph(int32_t code);
  std::shared_lock<std::shared_mutex> MapReadLock() { return std::shared_lock(FMapLock); }
  // The face at em 10000, opened and checked on first use and kept. A face
  // that cannot be used (see Damage) raises EFormatError "Font file "..."
  // cannot be used: ..." here, every time.
  TFontHandle& GetHandle();
  // Why the face cannot be used, empty when it can: its file cannot be opened,
  // or it fails the check of its tables and glyph records (CheckFace). Found
  // once per face, on first use, and shared by every thread; the registry's
  // resolution passes over such faces as if they were not installed.
  const std::string& Damage();
  // The file the face was opened from (its registered file when it could not be).
  const std::string& SourceFile();
  bool IsRaster() const noexcept { return FontType == kFontTypeRaster; }

  std::string Family;      // as enumerated, spaces kept
  int32_t Style;           // style value
  int32_t FontType;        // font kind
  TLogFont LogFont;        // as registered: height -10000
  std::string UniqueName;  // full name without spaces

 private:
  void Open();

  std::once_flag FMapOnce, FHandleOnce;
  // Set once the face was opened: asked before call_once, which writes
  // thread-local state on every call and is asked several times per word.
  std::atomic<bool> FOpened{false};
  std::shared_mutex FMapLock;  // the symbol move writes the map
  std::unique_ptr<THashInt> FUnicodeMap;
  std::unique_ptr<TFontHandle> FHandle;  // null for a damaged face
  std::string FDamage, FSourceFile;
};

// The faces of one family by style value (0 regular .. 3 bold italic).
class FOLIUM_API TPhysicalFamily {
 public:
  explicit TPhysicalFamily(std::string family) : Family(std::move(family)) {}
  std::string Family;
  std::array<TPhysicalFont*, 4> Physical{};
};

// A font as a document uses it: a family name and style, the face that serves it,
// and the characters measured in it.
class FOLIUM_API TLogicalFont {
 public:
  // original null makes the font primary (its own OrigFont).
  TLogicalFont(std::string family, int32_t style, TPhysicalFont* physical, TLogicalFont* original);
  TLogicalFont(const TLogicalFont&) = delete;
  TLogicalFont& operator=(const TLogicalFont&) = delete;

  bool IsPrimary() const noexcept { return OrigFont == this; }

  // Subsets of at most 255 characters take the used characters in order; a
  // subset's characters are single-byte codes 1 to 255, given out so that the
  // space, in the subset that has it, is code 32 (the code word spacing
  // applies to) and the characters after it take codes a literal string holds
  // without escapes. Codes and subsets are final once UsedChars is.
  struct TCode {
    int32_t Subset = 0;
    uint8_t Code = 0;
  };
  // The subset and code of the character at position (in UsedChars).
  TCode CodeAt(int32_t position) const noexcept;
  // True when code 32 of subset is the space.
  bool SpaceIsCode32(int32_t subset) const noexcept;

  // The width UsedChars holds for code, 0 when none. Characters of the Basic
  // Multilingual Plane are read from a flat table that mirrors UsedChars, without
  // a search: measuring asks this for every character of every word.
  int32_t KnownWidth(int32_t code) const noexcept {
    if (static_cast<uint32_t>(code) > 0xFFFF) return UsedChars.Get(code);
    const auto& page = FKnown[static_cast<uint32_t>(code) >> 8];
    return page ? (*page)[static_cast<uint32_t>(code) & 0xFF] : 0;
  }
  // Records code as used with width, in UsedChars and its table. Every write
  // to UsedChars goes through here.
  void PutUsed(int32_t code, int32_t width);

  // Glyphs that shaping reached and that are not one character's own glyph
  // (ligatures, contextual forms, reordered or split clusters) are recorded
  // in UsedChars under keys of their own, from kGlyphKeyBase, each with the
  // text it stands for (empty for the further glyphs of a cluster). A derived
  // font and the font it is drawn with number them alike: the numbers are
  // kept by the latter.
  static constexpr int32_t kGlyphKeyBase = 0x110000;
  static constexpr bool IsGlyphKey(int32_t code) noexcept { return code >= kGlyphKeyBase; }
  struct TGlyphKey {
    int32_t Glyph = 0;
    std::u16string Text;
  };
  // The key of glyph standing for text, numbered on first use.
  int32_t GlyphKey(int32_t glyph, std::u16string_view text);
  // The glyph and text of a key, null for a key never given out.
  const TGlyphKey* GlyphKeyAt(int32_t key) const noexcept;

  std::string Family;           // as the caller first wrote it
  int32_t Style;                // the requested style
  TPhysicalFont* PhysFont;      // supplies glyphs and widths
  TLogicalFont* OrigFont;       // itself, or the font of the substitute face
  THashInt UsedChars;           // character -> width in thousandths of an em (written with PutUsed)
  int32_t SubsetFirst = 0;      // position in UsedChars of the prepared subset's first character
  int32_t SubsetCount = 0;      // characters in the prepared subset, 1..255
  int32_t InternalIndex = 0;    // number among the fonts written, from 1
  std::string InternalName;     // resource name of the prepared subset: F1, F1-2, ...
  bool Embedded = false;

 private:
  // UsedChars' widths of the Basic Multilingual Plane, by blocks of 256
  // characters made when the first of them is recorded. The font belongs to one
  // document's manager, so one thread reads and writes it.
  using TWidthPage = std::array<int32_t, 256>;
  std::array<std::unique_ptr<TWidthPage>, 256> FKnown;
  std::vector<TGlyphKey> FGlyphKeys;
  std::map<std::pair<int32_t, std::u16string>, int32_t, std::less<>> FGlyphKeyIndex;
};

// One entry of the list of installed faces.
struct FOLIUM_API TFontFace {
  std::string Name;  // full name
  int32_t FontType = 0;
  TLogFont logfont;
};

// The installed faces, shared by every document of the process (see above).
class FOLIUM_API TFontRegistry {
 public:
  TFontRegistry() = default;
  TFontRegistry(const TFontRegistry&) = delete;
  TFontRegistry& operator=(const TFontRegistry&) = delete;

  // Adds one enumerated face (the first face of a family and style wins; italic
  // raster faces are dropped, bold ones registered as regular). Only while the
  // registry is being filled, before any other thread sees it.
  void RegisterFont(const TEnumLogFont& logfont, int32_t fontType);

  // The registered family a name resolves to: itself, fontconfig's
  // metric-compatible aliases, then "Arial" (and its aliases), then the first
  // family; a family none of whose faces can be used counts as not installed.
  TPhysicalFamily& ResolveFamily(std::string_view family);

  // What a family name and style resolve to: the family as ResolveFamily finds
  // it, and its face for the style (the style's own, else the family's first
  // face: regular, bold, italic, bold italic), passing over damaged faces
  // (TPhysicalFont::Damage) as if they were not installed. Skipped lists the
  // damaged faces passed over. When no face is left, raises EFolium naming a
  // damaged file; an empty registry raises the list index error.
  struct TResolved {
    TPhysicalFamily* Family = nullptr;
    size_t Slot = 0;  // the face: Family->Physical[Slot]
    std::vector<TPhysicalFont*> Skipped;
    // The family is a stand-in ("Arial" or the first family): the name is
    // neither installed nor an alias of an installed family.
    bool Substituted = false;
  };
  TResolved Resolve(std::string_view family, int32_t style);

  // The face that shows ch (a Unicode scalar value) where font, asked for in
  // style, has no glyph for it: the first face of fontconfig's fallback list for
  // font's family and style that is registered here, has outlines and has a
  // glyph for ch, faces with TrueType outlines before CFF ones (those are the
  // ones a document embeds as subsets). Null when no installed face has one.
  // Answers are kept for the registry's life.
  TPhysicalFont* FallbackFace(TPhysicalFont& font, int32_t style, int32_t ch);

  // The fontconfig configuration the registry was filled from; fallback faces
  // are found through it. Null for a registry filled face by face.
  std::shared_ptr<const TFontConfig> Config;

  TNameCollection<TPhysicalFont> Physicals;  // key: UniqueName
  TNameCollection<TPhysicalFamily> Families;  // key: family without spaces
  std::vector<TFontFace> Faces;              // as enumerated, when filled from a configuration

 private:
  // The registered metric-compatible families of a name, best first.
  const std::vector<TPhysicalFamily*>& Aliases(std::string_view name);

  std::mutex FAliasLock;
  std::map<std::string, std::vector<TPhysicalFamily*>, TNameLess> FAliases;  // name without spaces -> alias families

  std::mutex FFallbackLock;  // the three maps below
  std::map<std::pair<const TPhysicalFont*, int32_t>, std::unique_ptr<TFallbackFaces>> FFallbackLists;
  std::map<std::tuple<const TPhysicalFont*, int32_t, int32_t>, TPhysicalFont*> FFallbackFaces;
  std::map<std::pair<std::string, int32_t>, TPhysicalFont*> FByFile;  // file and face index -> face
};

class FOLIUM_API TFontManager {
 public:
  // A manager over a registry of its own, empty until RegisterFont fills it.
  TFontManager();
  // A manager over a shared registry.
  explicit TFontManager(std::shared_ptr<TFontRegistry> registry);
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;
  ~TFontManager();

  // Adds one enumerated face to the registry (the first face of a family and style
  // wins; italic raster faces are dropped, bold ones registered as regular).
  // faceName is accepted and not used. Only for a registry no other manager uses.
  void RegisterFont(const TEnumLogFont& logfont, const std::string& faceName, int32_t fontType);

  const std::shared_ptr<TFontRegistry>& Registry() const noexcept { return FRegistry; }

  // Frees every logical font and selects Arial regular, so a document starts with
  // fresh logical fonts whose only used character is the default font's space.
  // That default font is written (counted by PrepareForEmbedding and
  // PrepareForNative) only once the document uses it: selects it again, makes
  // it current, measures in it or selects a style drawn with it. A document
  // that never does so embeds no font program for a space it never shows.
  void Reset();

  // The family keys (names without spaces) in key order.
  void AvailableFontFamilies(std::vector<std::string>& families) const;

  // Makes the logical font for family, bold and italic current and returns it.
  // A family that is not registered resolves through fontconfig's metric-compatible
  // aliases, then as "Arial", then to the first family; a missing style uses the
  // family's first face (regular, bold, italic, bold italic) as a derived font.
  // Damaged faces count as not installed: each one passed over adds a warning
  // naming its file (TFontRegistry::Resolve). A family that only a stand-in
  // serves adds a warning naming both.
  TLogicalFont& SelectFont(std::string_view family, bool bold, bool italic);

  // The registered family a name resolves to, by the rules of SelectFont.
  TPhysicalFamily& ResolveFamily(std::string_view family);
  // The face SelectFont would measure with for family, bold and italic.
  TPhysicalFont& ResolveFace(std::string_view family, bool bold, bool italic);

  TLogicalFont* CurrentFont() const noexcept { return FCurrentFont; }
  void SetCurrentFont(TLogicalFont* value);
  // Selects a face for measuring and table reads; returns nothing.
  void SetFontHandle(TFontHandle* handle) noexcept;
  // Deselects the manager's face; returns the face that was selected, or null.
  TFontHandle* RemoveFontHandle() noexcept;
  // The face measured and read from now, or null.
  TFontHandle* FontHandle() const noexcept { return FHandle; }

  // Width of one character (a UTF-16 unit or a supplementary-plane character) in
  // the current font, thousandths of an em; records the character as used. A
  // character the font's face lacks is measured in, and recorded as used by, the
  // logical font of a fallback face (FallbackFont); when no installed face has
  // it, it is recorded in the current font to be drawn as its missing-glyph box,
  // and a warning says so. The space and control characters the face lacks are
  // recorded as its substitute (ServingCode), and invisible format characters
  // (joiners, variation selectors) that no face has measure 0 and are recorded
  // nowhere.
  int32_t CharWidth(int32_t code);
  // The width of s as drawn in the current font, thousandths of an em: each
  // stretch of it in one face (the font's, or a fallback face's) shaped with
  // the current features, kerning and ligatures included. Records every
  // character as CharWidth does, and the glyphs shaping reached.
  int32_t StringWidthW(std::u16string_view s);
  // Whether shaping changed the text StringWidthW measured last.
  bool LastShaped() const noexcept { return FLastShaped; }
  // The sum of CharWidth over the characters of s; a surrogate pair is one character.
  int32_t CharsWidth(std::u16string_view s);

  // The OpenType features text is shaped with from now: HarfBuzz's syntax,
  // comma separated ("-kern,-liga", "liga=0"); empty for the defaults
  // (kerning and standard ligatures on). The returned string stays valid for
  // the manager's life.
  const std::string* SetFeatures(std::string_view features);
  const std::string* Features() const noexcept { return FFeatures; }

  // A glyph of a shaped word as drawn: by its character through the word's
  // font (Font null, Key the character) or by a glyph key of Font; Shift is
  // how far (thousandths of an em) it lands from where the widths of the
  // glyphs before it put it, Rise how far above the baseline. A glyph of a
  // cluster whose text its glyphs cannot give back one by one (Actual) knows
  // the cluster's characters: word[ClusterBegin, ClusterEnd).
  struct TPlacedGlyph {
    TLogicalFont* Font = nullptr;
    int32_t Key = 0;
    int32_t Shift = 0;
    int32_t Rise = 0;
    bool Actual = false;
    uint32_t ClusterBegin = 0;
    uint32_t ClusterEnd = 0;
  };
  // The glyphs of word, recorded in font with features when it was measured,
  // in drawing order; false when shaping changes nothing in it, so it is
  // drawn by its characters.
  bool PlaceWord(TLogicalFont& font, std::u16string_view word, std::string_view features,
                 std::vector<TPlacedGlyph>& out);
  // The advances of s shaped in the current font with features, each stretch
  // in the face that shows it, thousandths of an em, one per UTF-16 unit: a
  // cluster's glyphs advance on its first unit, its further units by
  // nothing. starts is 1 where s may be cut into pieces that, shaped apart,
  // draw the glyphs the whole draws: where a stretch starts, and between
  // clusters drawn with their characters' own glyphs. For placing text whose
  // own advances the caller keeps; records the characters as CharsWidth does.
  void ClusterAdvances(std::u16string_view s, std::string_view features, std::vector<int32_t>& advances,
                       std::vector<uint8_t>& starts);
  // The logical font that draws ch for font, which lacks it: the one ch was
  // measured in by CharWidth; null when font draws ch itself.
  TLogicalFont* FallbackFont(const TLogicalFont& font, int32_t ch) const;
  // s in Windows-1252.
  int32_t StringWidth(std::string_view s);
  // The current font's character map (character -> glyph); owned by the face.
  THashInt& AvailableCharacters();

  // Number of subsets to write when fonts are embedded / referenced by name.
  int32_t PrepareForEmbedding();
  int32_t PrepareForNative();
  // The logical font owning subset index (0-based over all subsets of the last
  // preparation), with SubsetFirst, SubsetCount and InternalName set; null past the end.
  TLogicalFont* PreparedFont(int32_t index);

  // The TrueType table reader and subsetter, acting on the face selected with
  // SetFontHandle (SetCurrentFont) and on the reader's table buffer.
  TTrueTypeReader& Reader() noexcept { return *FReader; }
  // Selects font's face, then leaves the subset program of the characters of
  // subset (ascending) in the table buffer.
  void GenerateTtfSubset(TPhysicalFont& font, std::span<const int32_t> subset, std::string_view postScript);
  // One glyph name (or an empty entry) per subset character from the current
  // font's 'post' table.
  void GetPostScriptNames(std::span<const int32_t> subset, std::vector<std::string>& post);
  // What the PDF writer needs for the subset of log last prepared with
  // PreparedFont: the font name (with a subset tag, or a style suffix for a
  // referenced font), the program to embed (empty when none), one glyph name per
  // character and the widths by code (TLogicalFont::CodeAt). Post and Widths
  // are expected empty.
  void GetSubset(TLogicalFont& log, std::string& name, std::string& body, std::vector<std::string>& post,
                 THashInt& widths);

  // What the document's text lost without failing (a character no installed face
  // can show, a damaged font file passed over), in the order first met; a
  // message already listed is not added again. Reset empties the list.
  void AddWarning(std::string message);
  const std::vector<std::string>& Warnings() const noexcept { return FWarnings; }

 private:
  // The registry's resolution, with a warning for each damaged face passed over.
  TFontRegistry::TResolved Resolve(std::string_view family, int32_t style);

  std::shared_ptr<TFontRegistry> FRegistry;
  std::vector<std::string> FWarnings;

 public:
  TNameCollection<TPhysicalFont>& Physicals;  // the registry's, key: UniqueName
  TNameCollection<TPhysicalFamily>& Families;  // the registry's, key: family without spaces
  TNameCollection<TLogicalFont> Logicals;     // key: style "_" family (spaces kept); changed by the manager only

 private:
  // The default font that the document has not used: it is not written.
  bool Unused(const TLogicalFont& font) const noexcept;

  TLogicalFont* FCurrentFont = nullptr;
  TLogicalFont* FDefaultFont = nullptr;  // the font Reset selected
  bool FDefaultFontUsed = false;         // the document has used it since
  TFontHandle* FHandle = nullptr;
  std::unique_ptr<TTrueTypeReader> FReader;
  std::vector<TLogicalFont*> FPrepared;  // fonts counted by the last preparation, key order
  // Characters measured in another font's stead: (font, character) -> the fallback font.
  std::map<std::pair<const TLogicalFont*, int32_t>, TLogicalFont*> FFallbacks;
  // What SelectFont answered lately, by the family and style asked for: the
  // same answer without resolving the name again. Emptied with Logicals.
  struct TSelected {
    std::string Family;
    int32_t Style;
    TLogicalFont* Font;
  };
  std::vector<TSelected> FSelected;

  // Measures code, which the current font f lacks (CharWidth).
  int32_t MissingCharWidth(TLogicalFont& f, int32_t code);

  // The stretches of s by the logical font that shows them (a character
  // measured in a fallback face belongs to that face's font); invisible
  // characters no face has go with the stretch before them.
  template <class F>
  void ForEachFontRun(TLogicalFont& font, std::u16string_view s, F&& each) const;

  std::unique_ptr<TShaper> FShaper;
  std::set<std::string, std::less<>> FFeatureSets;
  const std::string* FFeatures = nullptr;
  bool FLastShaped = false;
};

// Fills manager's registry from the faces config enumerates, in enumeration order.
FOLIUM_API void EnumerateFonts(TFontManager& manager, const TFontConfig& config);

// The installed faces the last enumeration of the process-wide registry found.
FOLIUM_API const std::vector<TFontFace>& SystemFontFaces();

// The process-wide registry of installed faces, filled from the machine's fonts
// on first use.
FOLIUM_API std::shared_ptr<TFontRegistry> FontRegistry();

// The calling thread's own font manager over FontRegistry(), for measuring
// and PDF contexts made outside a document; made anew when the process's
// registry is filled again.
FOLIUM_API TFontManager& FontManager();

// Fills the process-wide registry again, from the machine's fonts.
FOLIUM_API void EnumerateSystemFonts();

// Replaces the process-wide registry by one filled from config (for instance a
// configuration that sees only some font directories). The calling thread's own
// manager starts over with it, and so does every other thread's when it next
// asks for it; managers made before keep the registry they were made with.
// Not while another thread generates a document.
FOLIUM_API void RebuildFontManager(const TFontConfig& config);

}  // namespace folium

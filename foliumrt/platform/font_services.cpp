#include <folium/platform/font_services.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

namespace folium {

namespace {

struct TFcConfigDeleter {
  void operator()(FcConfig* c) const noexcept { FcConfigDestroy(c); }
};
struct TFcPatternDeleter {
  void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
};
struct TFcFontSetDeleter {
  void operator()(FcFontSet* s) const noexcept { FcFontSetDestroy(s); }
};
struct TFcObjectSetDeleter {
  void operator()(FcObjectSet* s) const noexcept { FcObjectSetDestroy(s); }
};
struct TFtLibraryDeleter {
  void operator()(FT_Library l) const noexcept { FT_Done_FreeType(l); }
};
struct TFtFaceDeleter {
  void operator()(FT_Face f) const noexcept { FT_Done_Face(f); }
};

using TFcConfigPtr = std::unique_ptr<FcConfig, TFcConfigDeleter>;
using TFcPatternPtr = std::unique_ptr<FcPattern, TFcPatternDeleter>;
using TFcFontSetPtr = std::unique_ptr<FcFontSet, TFcFontSetDeleter>;
using TFcObjectSetPtr = std::unique_ptr<FcObjectSet, TFcObjectSetDeleter>;
using TFtFacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, TFtFaceDeleter>;

// One FreeType library for the process. Every face keeps the library alive, so
// faces that outlive this function's static (the face cache is destroyed at exit
// too) are still closed in order.
using TFtLibraryPtr = std::shared_ptr<std::remove_pointer_t<FT_Library>>;

TFtLibraryPtr FreeType() {
  static const TFtLibraryPtr library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw EFolium(TErrorCode::kSystem, "Cannot initialise FreeType");
    return TFtLibraryPtr(l, TFtLibraryDeleter());
  }();
  return library;
}

// fontconfig's configurations are shared by every thread; calls into them are
// serialised here.
std::mutex& FcMutex() {
  static std::mutex m;
  return m;
}

// One opened face file, shared by every handle of that face in the process:
// opened once, kept until exit. FreeType lets one thread at a time use a face,
// so every use goes through Lock.
struct TSharedFace {
  TFtLibraryPtr Library;
  TFtFacePtr Face;
  std::mutex Lock;
  bool Symbol = false;  // the face's only character map is a Windows symbol map
  FT_Face get() const noexcept { return Face.get(); }
  FT_Face operator->() const noexcept { return Face.get(); }
};

// The process-wide face cache: file and face index to the opened face. A face
// that cannot be opened is not remembered (its file may appear later).
std::shared_ptr<TSharedFace> OpenFace(const std::string& fileName, int32_t faceIndex) {
  static std::mutex cacheLock;
  static std::map<std::pair<std::string, int32_t>, std::shared_ptr<TSharedFace>> cache;
  std::lock_guard lock(cacheLock);  // also serialises FT_New_Face on the shared library
  auto key = std::make_pair(fileName, faceIndex);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto shared = std::make_shared<TSharedFace>();
  shared->Library = FreeType();
  FT_Face face = nullptr;
  if (FT_New_Face(shared->Library.get(), fileName.c_str(), faceIndex, &face) != 0) return nullptr;
  shared->Face.reset(face);
  if ((!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE) &&
      FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
    shared->Symbol = true;
  cache.emplace(std::move(key), shared);
  return shared;
}

std::u16string Truncated(std::u16string s, size_t size) {
  if (s.size() >= size) s.resize(size - 1);
  return s;
}

std::u16string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return Utf8ToWide(reinterpret_cast<const char*>(value));
}

// The last value of a name list whose language is English (fontconfig lists a
// face's typographic names before its legacy ones), else the first value.
std::u16string LastEnglish(FcPattern* pattern, const char* object, const char* langObject) {
  FcChar8* value = nullptr;
  FcChar8* lang = nullptr;
  std::u16string english;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
    if (!value) continue;
    if (FcPatternGetString(pattern, langObject, i, &lang) == FcResultMatch && lang &&
        std::string_view(reinterpret_cast<const char*>(lang)).starts_with("en"))
      english = Utf8ToWide(reinterpret_cast<const char*>(value));
  }
  return english.empty() ? PatternString(pattern, object) : english;
}

std::string XmlEscaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// fontconfig's weight scale to the 100..900 scale (400 regular, 700 bold).
int32_t OpenTypeWeight(int fcWeight) {
  const int w = FcWeightToOpenType(fcWeight);
  return w > 0 ? w : kWeightRegular;
}

int RoundHalfUp(int64_t numerator, int64_t denominator) {
  // Both positive or numerator zero in every use; halves round up.
  return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace

int32_t MulDiv(int32_t a, int32_t b, int32_t c) noexcept {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  const bool negative = (p < 0) != (c < 0);
  const int64_t ap = p < 0 ? -p : p;
  const int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
  const int64_t q = (2 * ap + ac) / (2 * ac);
  return static_cast<int32_t>(negative ? -q : q);
}

// ---------------------------------------------------------------------------
// TFontConfig

struct TFontConfig::TImpl {
  TFcConfigPtr Config;
};

TFontConfig::TFontConfig(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
TFontConfig::~TFontConfig() = default;

std::shared_ptr<TFontConfig> TFontConfig::System() {
  std::lock_guard lock(FcMutex());
  auto impl = std::make_unique<TImpl>();
  // The configuration file (FONTCONFIG_FILE, or fonts.conf and what it
  // includes) and the fonts of its cache. FcInitLoadConfigAndFonts loads the
  // same, and then also parses every template in fontconfig's conf.avail for
  // listing tools: two thirds of its time with the system's configuration and
  // nearly all of it with a small one. It stays the way in where the file
  // cannot be read or names no cache directory (a missing file, read without
  // complaint, gives an empty configuration), for its fallbacks and messages.
  impl->Config.reset(FcConfigCreate());
  bool loaded = impl->Config && FcConfigParseAndLoad(impl->Config.get(), nullptr, FcFalse);
  if (loaded) {
    FcStrList* cacheDirs = FcConfigGetCacheDirs(impl->Config.get());
    loaded = cacheDirs && FcStrListNext(cacheDirs) != nullptr;
    if (cacheDirs) FcStrListDone(cacheDirs);
  }
  loaded = loaded && FcConfigBuildFonts(impl->Config.get());
  if (!loaded) impl->Config.reset(FcInitLoadConfigAndFonts());
  if (!impl->Config) throw EFolium(TErrorCode::kSystem, "Cannot load the fontconfig configuration");
  return std::shared_ptr<TFontConfig>(new TFontConfig(std::move(impl)));
}

std::shared_ptr<TFontConfig> TFontConfig::FromDirectories(const std::vector<std::string>& directories,
                                                          const std::string& cacheDir) {
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  for (const auto& d : directories) xml += "  <dir>" + XmlEscaped(d) + "</dir>\n";
  xml += "  <cachedir>" + XmlEscaped(cacheDir) + "</cachedir>\n</fontconfig>\n";
  std::error_code ignored;
  std::filesystem::create_directories(cacheDir, ignored);
  std::lock_guard lock(FcMutex());
  auto impl = std::make_unique<TImpl>();
  impl->Config.reset(FcConfigCreate());
  if (!impl->Config ||
      !FcConfigParseAndLoadFromMemory(impl->Config.get(), reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) ||
      !FcConfigBuildFonts(impl->Config.get()))
    throw EFolium(TErrorCode::kSystem, "Cannot build the fontconfig configuration");
  return std::shared_ptr<TFontConfig>(new TFontConfig(std::move(impl)));
}

std::vector<TEnumLogFont> TFontConfig::EnumerateFaces() const {
  // Everything comes from fontconfig's cache: no font file is opened here. A face
  // is opened when a document first uses it (TFontHandle::Create).
  TFcPatternPtr all(FcPatternCreate());
  TFcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG, FC_STYLE,
                                           FC_STYLELANG, FC_WEIGHT, FC_SLANT, FC_FILE, FC_INDEX, FC_OUTLINE,
                                           FC_VARIABLE, FC_SPACING, FC_FONTVERSION, FC_FONTFORMAT, nullptr));
  if (!all || !objects) throw EFolium(TErrorCode::kSystem, "Out of memory");
  std::lock_guard lock(FcMutex());
  TFcFontSetPtr set(FcFontList(FImpl->Config.get(), all.get(), objects.get()));
  struct TFound {
    TEnumLogFont Face;
    int Version;
  };
  std::vector<TFound> found;
  std::vector<TEnumLogFont> faces;
  if (!set) return faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    FcBool variable = FcFalse;
    if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;  // the axes, not a face
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL, version = 0;
    FcPatternGetInteger(p, FC_FONTVERSION, 0, &version);
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    FcBool outline = FcFalse;
    FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
    const std::u16string format = PatternString(p, FC_FONTFORMAT);
    const bool sfnt = format == u"TrueType" || format == u"CFF";

    TEnumLogFont e;
    if (!outline) {
      e.FontType = kFontTypeRaster;  // fontconfig lists a face without outlines only for its strikes
    } else if (sfnt) {
      e.FontType = kFontTypeTrueType;
    } else {
      continue;  // outline faces without sfnt tables (Type 1) have no character map to read
    }

    // A face is named the way Windows names it, by the legacy names of its 'name'
    // table, which fontconfig lists after the typographic ones: the last English
    // entry (DejaVu Sans ExtraLight belongs to "DejaVu Sans Light", not to
    // "DejaVu Sans"). Named instances of variable fonts carry their own names.
    const bool legacy = index < 0x10000 && sfnt;
    std::u16string family = legacy ? LastEnglish(p, FC_FAMILY, FC_FAMILYLANG) : PatternString(p, FC_FAMILY);
    std::u16string fullName = legacy ? LastEnglish(p, FC_FULLNAME, FC_FULLNAMELANG) : PatternString(p, FC_FULLNAME);
    std::u16string style = legacy ? LastEnglish(p, FC_STYLE, FC_STYLELANG) : PatternString(p, FC_STYLE);
    if (fullName.empty()) fullName = family + (style.empty() ? u"" : u" " + style);
    if (family.empty()) continue;

    e.LogFont.FaceName = Truncated(family, kLogFontFaceSize);
    e.FullName = Truncated(fullName, kLogFontFullNameSize);
    e.Style = style;
    e.LogFont.Weight = OpenTypeWeight(weight);
    e.LogFont.Italic = slant > FC_SLANT_ROMAN ? 1 : 0;
    e.LogFont.PitchAndFamily = spacing == FC_PROPORTIONAL ? 2 : 1;
    e.LogFont.FileName = reinterpret_cast<const char*>(file);
    e.LogFont.FaceIndex = index;
    found.push_back(TFound{std::move(e), version});
  }
  // Where two files hold the same face, the newer version comes first (and wins).
  std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
    return std::tie(a.Face.LogFont.FaceName, b.Version, a.Face.LogFont.FileName, a.Face.LogFont.FaceIndex) <
           std::tie(b.Face.LogFont.FaceName, a.Version, b.Face.LogFont.FileName, b.Face.LogFont.FaceIndex);
  });
  faces.reserve(found.size());
  for (auto& f : found) faces.push_back(std::move(f.Face));
  return faces;
}

bool TFontConfig::MatchFace(std::u16string_view family, int32_t weight, bool italic, bool outlineOnly,
                            std::string& fileName, int32_t& faceIndex) const {
  TFcPatternPtr p(FcPatternCreate());
  if (!p) return false;
  const std::string name = WideToUtf8(family);
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(p.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (outlineOnly) FcPatternAddBool(p.get(), FC_OUTLINE, FcTrue);
  std::lock_guard lock(FcMutex());
  FcConfigSubstitute(FImpl->Config.get(), p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  FcResult result = FcResultNoMatch;
  TFcPatternPtr match(FcFontMatch(FImpl->Config.get(), p.get(), &result));
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  if (outlineOnly) {
    FcBool outline = FcFalse;
    if (FcPatternGetBool(match.get(), FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) return false;
  }
  fileName = reinterpret_cast<const char*>(file);
  faceIndex = index;
  return true;
}

// ---------------------------------------------------------------------------
// Fallback lists

namespace {
struct TFcCharSetDeleter {
  void operator()(FcCharSet* c) const noexcept { FcCharSetDestroy(c); }
};
}  // namespace

struct TFallbackFaces::TImpl {
  std::vector<TFace> Faces;
  std::vector<std::unique_ptr<FcCharSet, TFcCharSetDeleter>> Chars;  // one per face, possibly null
};

TFallbackFaces::TFallbackFaces(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
TFallbackFaces::~TFallbackFaces() = default;
size_t TFallbackFaces::Count() const noexcept { return FImpl->Faces.size(); }
const TFallbackFaces::TFace& TFallbackFaces::Face(size_t i) const { return FImpl->Faces.at(i); }

bool TFallbackFaces::HasChar(size_t i, char32_t ch) const {
  const FcCharSet* chars = FImpl->Chars.at(i).get();
  return chars && FcCharSetHasChar(chars, ch);
}

std::unique_ptr<TFallbackFaces> TFontConfig::FallbackFaces(std::u16string_view family, int32_t weight,
                                                           bool italic) const {
  auto impl = std::make_unique<TFallbackFaces::TImpl>();
  TFcPatternPtr p(FcPatternCreate());
  if (!p) throw EFolium(TErrorCode::kSystem, "Out of memory");
  const std::string name = WideToUtf8(family);
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(p.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  std::lock_guard lock(FcMutex());
  FcConfigSubstitute(FImpl->Config.get(), p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  FcResult result = FcResultNoMatch;
  // Untrimmed: a face that adds nothing to the faces before it as a whole may
  // still be the best one for a character they lack.
  TFcFontSetPtr set(FcFontSort(FImpl->Config.get(), p.get(), FcFalse, nullptr, &result));
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    FcBool variable = FcFalse, outline = FcFalse;
    if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    if (!outline) continue;  // bitmaps only (colour emoji strikes, say): nothing to draw at any size
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) chars = nullptr;
    impl->Faces.push_back({reinterpret_cast<const char*>(file), index,
                           PatternString(font, FC_FONTFORMAT) == u"TrueType"});
    impl->Chars.emplace_back(chars ? FcCharSetCopy(chars) : nullptr);
  }
  return std::unique_ptr<TFallbackFaces>(new TFallbackFaces(std::move(impl)));
}

// ---------------------------------------------------------------------------
// Metric aliases

namespace {

// A configuration holding fontconfig's metric-compatible alias rules and nothing
// else: no fonts and no generic fallbacks (sans-serif and the like), so that a
// family no rule knows stays unknown.
FcConfig* AliasConfig() {
  static const TFcConfigPtr config = [] {
    TFcConfigPtr c(FcConfigCreate());
    if (!c) return c;
    for (const char* path : {"/etc/fonts/conf.d/30-metric-aliases.conf",
                             "/usr/share/fontconfig/conf.avail/30-metric-aliases.conf"}) {
      if (std::filesystem::exists(path) &&
          FcConfigParseAndLoad(c.get(), reinterpret_cast<const FcChar8*>(path), FcFalse))
        break;
    }
    return c;
  }();
  return config.get();
}

// Family names compare as fontconfig compares them: ignoring blanks and ASCII case.
std::string FamilyKey(std::string_view s) {
  std::string k;
  for (char c : s)
    if (c != ' ') k += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return k;
}

}  // namespace

std::vector<std::string> MetricAliases(std::string_view family) {
  std::vector<std::string> aliases;
  FcConfig* config = nullptr;
  {
    std::lock_guard lock(FcMutex());
    config = AliasConfig();
  }
  TFcPatternPtr p(FcPatternCreate());
  if (!config || !p || family.empty()) return aliases;
  const std::string name(family);
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  std::lock_guard lock(FcMutex());
  if (!FcConfigSubstitute(config, p.get(), FcMatchPattern)) return aliases;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(p.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (!value) continue;
    std::string s(reinterpret_cast<const char*>(value));
    if (FamilyKey(s) == FamilyKey(name)) continue;
    if (std::find(aliases.begin(), aliases.end(), s) == aliases.end()) aliases.push_back(std::move(s));
  }
  return aliases;
}

// ---------------------------------------------------------------------------
// TFontHandle

struct TFontHandle::TImpl {
  TLogFont LogFont;
  std::shared_ptr<TSharedFace> Face;  // shared with every handle of the face; lock to use
  double Em = 0;       // pixels per em
  double Scale = 0;    // pixels per font unit; for a bitmap face, pixels per strike pixel
  int32_t StrikePpem = 0;  // a bitmap face: pixels per em of the strike in use
  // Font units (outline faces) or strike pixels (bitmap faces).
  int32_t WinAscent = 0, WinDescent = 0, HheaAscender = 0, HheaDescender = 0, LineGap = 0;
  int Strike = -1;      // a bitmap face: the strike in use, selected again before each use

  // The glyph of a UTF-16 unit. A symbol face maps its characters at 0xF000 +
  // code; a code below 256 finds them there too, as the platform's own text
  // functions do.
  FT_UInt Glyph(char32_t code) const {
    FT_Face face = Face->get();
    FT_UInt g = FT_Get_Char_Index(face, code);
    if (g == 0 && Face->Symbol && code < 256) g = FT_Get_Char_Index(face, 0xF000u + code);
    return g;
  }
  // Puts the shared face in this handle's state: its strike, for a bitmap face.
  // The caller holds Face->Lock.
  bool SelectStrike() const { return Strike < 0 || FT_Select_Size(Face->get(), Strike) == 0; }
};

TFontHandle::TFontHandle(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
TFontHandle::~TFontHandle() = default;

std::unique_ptr<TFontHandle> TFontHandle::Create(const TLogFont& logFont, const TFontConfig* config) {
  auto impl = std::make_unique<TImpl>();
  impl->LogFont = logFont;
  TLogFont& lf = impl->LogFont;
  const bool outlineOnly = lf.OutPrecision == kOutPrecisionOutlineOnly;
  if (!lf.FileName.empty()) impl->Face = OpenFace(lf.FileName, lf.FaceIndex);
  // A bitmap face named by its file is kept even when only outline faces are
  // admitted: no outline face of its design exists to stand in for it, and its
  // strikes are scaled to any size (see below), so its widths and the glyphs
  // traced from it agree.
  if (!impl->Face) {
    if (!config) {
      // The machine's configuration, loaded once: loading it scans every font directory.
      static const std::shared_ptr<TFontConfig> system = TFontConfig::System();
      config = system.get();
    }
    std::string file;
    int32_t index = 0;
    if (config->MatchFace(lf.FaceName, lf.Weight, lf.Italic != 0, outlineOnly, file, index)) {
      impl->Face = OpenFace(file, index);
      if (impl->Face) {
        lf.FileName = file;
        lf.FaceIndex = index;
      }
    }
  }
  if (!impl->Face)
    throw EFolium(TErrorCode::kFontUnavailable, "Cannot open the font \"" + WideToUtf8(lf.FaceName) + "\"");

  FT_Face face = impl->Face->get();
  std::lock_guard lock(impl->Face->Lock);
  if (FT_IS_SCALABLE(face)) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    impl->HheaAscender = hhea ? hhea->Ascender : face->ascender;
    impl->HheaDescender = hhea ? hhea->Descender : face->descender;
    impl->LineGap = hhea ? hhea->Line_Gap : 0;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      impl->WinAscent = os2->usWinAscent;
      impl->WinDescent = os2->usWinDescent;
    } else {
      impl->WinAscent = impl->HheaAscender;
      impl->WinDescent = -impl->HheaDescender;
    }
    const int32_t upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const int32_t cell = std::max(1, impl->WinAscent + impl->WinDescent);
    if (lf.Height < 0) {
      impl->Em = lf.EmHundredths > 0 ? lf.EmHundredths / 100.0 : -static_cast<double>(lf.Height);
    } else if (lf.Height > 0) {
      impl->Em = static_cast<double>(lf.Height) * upem / cell;
    } else {
      impl->Em = 12;
    }
    impl->Scale = impl->Em / upem;
  } else {
    // A bitmap face has no outlines: its strike closest to the asked size is
    // scaled to it, the way an outline face would be drawn at that size. Sizes
    // compare as the record asks: em heights by pixels per em, cell heights by
    // ascent plus descent; on a tie the larger strike keeps more detail.
    const auto strikeSize = [&](int i) {
      const FT_Bitmap_Size& b = face->available_sizes[i];
      return lf.Height > 0 ? static_cast<int64_t>(b.height) : static_cast<int64_t>((b.y_ppem + 32) >> 6);
    };
    const int64_t wanted = lf.Height > 0 ? lf.Height : lf.Height < 0 ? -static_cast<int64_t>(lf.Height) : 12;
    int best = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      if (strikeSize(i) < 1) continue;
      if (best < 0) {
        best = i;
        continue;
      }
      const int64_t d = std::abs(strikeSize(i) - wanted), bestD = std::abs(strikeSize(best) - wanted);
      if (d < bestD || (d == bestD && strikeSize(i) > strikeSize(best))) best = i;
    }
    if (best < 0 || FT_Select_Size(face, best) != 0 || face->size->metrics.y_ppem < 1)
      throw EFolium(TErrorCode::kFontUnavailable,
                    "Cannot open the font \"" + WideToUtf8(lf.FaceName) + "\": no usable bitmap strike");
    impl->StrikePpem = face->size->metrics.y_ppem;
    impl->WinAscent = static_cast<int32_t>(std::clamp<FT_Pos>(face->size->metrics.ascender >> 6, 0, 0xFFFF));
    impl->WinDescent = static_cast<int32_t>(std::clamp<FT_Pos>(-(face->size->metrics.descender >> 6), 0, 0xFFFF));
    impl->HheaAscender = impl->WinAscent;
    impl->HheaDescender = -impl->WinDescent;
    const int32_t cell = std::max(1, impl->WinAscent + impl->WinDescent);
    if (lf.Height < 0) {
      impl->Em = lf.EmHundredths > 0 ? lf.EmHundredths / 100.0 : -static_cast<double>(lf.Height);
    } else if (lf.Height > 0) {
      impl->Em = static_cast<double>(lf.Height) * impl->StrikePpem / cell;
    } else {
      impl->Em = 12;
    }
    impl->Scale = impl->Em / impl->StrikePpem;
    impl->Strike = best;
  }
  return std::unique_ptr<TFontHandle>(new TFontHandle(std::move(impl)));
}

const TLogFont& TFontHandle::LogFont() const noexcept { return FImpl->LogFont; }
const std::string& TFontHandle::FileName() const noexcept { return FImpl->LogFont.FileName; }
int32_t TFontHandle::FaceIndex() const noexcept { return FImpl->LogFont.FaceIndex; }
bool TFontHandle::IsOutline() const noexcept { return FT_IS_SCALABLE(FImpl->Face->get()); }
int32_t TFontHandle::UnitsPerEm() const noexcept { return FImpl->Face->get()->units_per_EM; }
double TFontHandle::EmHeight() const noexcept { return FImpl->Em; }

bool TFontHandle::GetCharWidth(char32_t code, int32_t& width) {
  const FT_UInt glyph = GlyphIndex(code);
  return glyph != 0 && GetGlyphWidth(glyph, width);
}

uint32_t TFontHandle::GlyphIndex(char32_t code) {
  std::lock_guard lock(FImpl->Face->Lock);
  return FImpl->Glyph(code);
}

bool TFontHandle::GetGlyphWidth(uint32_t glyph, int32_t& width) {
  FT_Face face = FImpl->Face->get();
  std::lock_guard lock(FImpl->Face->Lock);
  if (glyph >= static_cast<FT_ULong>(std::max<FT_Long>(face->num_glyphs, 0))) return false;
  if (!FT_IS_SCALABLE(face)) {
    // The strike's advance (26.6 pixels) scaled to this handle's em, exactly
    // when the em is a whole number of pixels (em 10000 for the registry).
    if (!FImpl->SelectStrike() || FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) return false;
    const int64_t advance = face->glyph->advance.x;
    if (advance < 0 || advance > 0xFFFFFF) return false;
    const double em = FImpl->Em;
    const int64_t perEm = int64_t{64} * FImpl->StrikePpem;
    const int64_t scaled = em == std::floor(em)
                               ? (2 * advance * static_cast<int64_t>(em) + perEm) / (2 * perEm)
                               : static_cast<int64_t>(std::floor(static_cast<double>(advance) * em / perEm + 0.5));
    if (scaled > 1000000000) return false;
    width = static_cast<int32_t>(scaled);
    return true;
  }
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0 || advance < 0) return false;
  // Exact integer scaling when the em is a whole number of pixels (em 10000 for the
  // registry's widths), so that no floating-point error can move a rounding.
  const double em = FImpl->Em;
  const int64_t upem = face->units_per_EM;
  if (em == std::floor(em) && upem > 0)
    width = RoundHalfUp(static_cast<int64_t>(advance) * static_cast<int64_t>(em), upem);
  else
    width = static_cast<int32_t>(std::floor(advance * FImpl->Scale + 0.5));
  return true;
}

TTextMetric TFontHandle::GetTextMetrics() const {
  const TImpl& f = *FImpl;
  TTextMetric m;
  const double s = f.Scale;
  m.Ascent = static_cast<int32_t>(std::lround(f.WinAscent * s));
  m.Descent = static_cast<int32_t>(std::lround(f.WinDescent * s));
  m.Height = m.Ascent + m.Descent;
  const int32_t em = static_cast<int32_t>(std::lround(f.Em));
  m.InternalLeading = std::max(0, m.Height - em);
  // Windows reports as external leading the part of the line gap that the
  // winAscent/winDescent cell does not already cover.
  const int32_t extra = f.LineGap - ((f.WinAscent + f.WinDescent) - (f.HheaAscender - f.HheaDescender));
  m.ExternalLeading = static_cast<int32_t>(std::lround(std::max(0, extra) * s));
  return m;
}

int64_t TFontHandle::GetFontData(uint32_t tag, uint32_t offset, void* buffer, uint32_t length) {
  FT_Face face = FImpl->Face->get();
  std::lock_guard lock(FImpl->Face->Lock);
  FT_ULong size = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &size) != 0) return -1;
  if (!buffer) return static_cast<int64_t>(size);
  if (offset > size) return -1;
  FT_ULong count = std::min<FT_ULong>(length, size - offset);
  if (count == 0) return 0;
  if (FT_Load_Sfnt_Table(face, tag, offset, static_cast<FT_Byte*>(buffer), &count) != 0) return -1;
  return static_cast<int64_t>(count);
}

TMonoBitmap TFontHandle::RenderChar(char16_t ch, int32_t width, int32_t height) {
  TMonoBitmap bitmap;
  bitmap.Width = std::clamp(width, 0, 4096);
  bitmap.Height = std::clamp(height, 0, 4096);
  bitmap.Pixels.assign(static_cast<size_t>(bitmap.Width) * bitmap.Height, 0);
  FT_Face face = FImpl->Face->get();
  std::lock_guard lock(FImpl->Face->Lock);
  if (FT_IS_SCALABLE(face)) {
    // The face is shared: its size is set for every glyph drawn.
    const FT_F26Dot6 ppem = static_cast<FT_F26Dot6>(std::lround(FImpl->Em * 64));
    if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(ppem, 1), 72, 72) != 0) return bitmap;
  } else if (!FImpl->SelectStrike()) {
    return bitmap;
  }
  if (FT_Load_Glyph(face, FImpl->Glyph(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
    return bitmap;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& src = slot->bitmap;
  const int pitch = std::abs(src.pitch);
  if (!src.buffer || src.rows == 0 || src.width == 0) return bitmap;
  const auto srcInk = [&](int64_t col, int64_t row) {
    if (col < 0 || row < 0 || col >= src.width || row >= src.rows) return false;
    const auto c = static_cast<unsigned>(col);
    const unsigned srcRow = src.pitch < 0 ? src.rows - 1 - static_cast<unsigned>(row) : static_cast<unsigned>(row);
    const unsigned char* line = src.buffer + static_cast<size_t>(srcRow) * pitch;
    switch (src.pixel_mode) {
      case FT_PIXEL_MODE_MONO: return (line[c >> 3] & (0x80 >> (c & 7))) != 0;
      case FT_PIXEL_MODE_GRAY2: return ((line[c >> 2] >> (6 - 2 * (c & 3))) & 3) >= 2;
      case FT_PIXEL_MODE_GRAY4: return ((line[c >> 1] >> (4 - 4 * (c & 1))) & 15) >= 8;
      case FT_PIXEL_MODE_GRAY: return line[c] >= 128;
      case FT_PIXEL_MODE_BGRA: return line[4 * static_cast<size_t>(c) + 3] >= 128;  // coverage is the alpha
      default: return false;
    }
  };
  const auto put = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < bitmap.Width && y < bitmap.Height)
      bitmap.Pixels[static_cast<size_t>(y) * bitmap.Width + static_cast<size_t>(x)] = 1;
  };
  if (FT_IS_SCALABLE(face)) {
    const int32_t baseline = GetTextMetrics().Ascent;
    for (int64_t row = 0; row < src.rows; ++row)
      for (int64_t col = 0; col < src.width; ++col)
        if (srcInk(col, row)) put(slot->bitmap_left + col, baseline - slot->bitmap_top + row);
    return bitmap;
  }
  // A bitmap face: the strike's character cell scaled to this handle's size,
  // each pixel taking the strike pixel under its centre (nearest neighbour), so
  // a whole-number scale turns every strike pixel into a square of pixels.
  const double scale = FImpl->Scale;
  if (!(scale > 0)) return bitmap;
  const int64_t top = int64_t{FImpl->WinAscent} - slot->bitmap_top;  // cell row of the bitmap's first row
  const int64_t left = slot->bitmap_left;
  // The pixels that can show strike pixels lo .. hi - 1, with a pixel to spare.
  // Clamped before the conversion: a face's offsets times a large scale can
  // exceed any integer.
  const auto from = [&](int64_t lo, int32_t size) {
    return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(lo) * scale) - 1, 0.0, static_cast<double>(size)));
  };
  const auto to = [&](int64_t hi, int32_t size) {
    return static_cast<int64_t>(std::clamp(std::ceil(static_cast<double>(hi) * scale) + 1, 0.0, static_cast<double>(size)));
  };
  const int64_t y0 = from(top, bitmap.Height), y1 = to(top + src.rows, bitmap.Height);
  const int64_t x0 = from(left, bitmap.Width), x1 = to(left + src.width, bitmap.Width);
  for (int64_t y = y0; y < y1; ++y) {
    const auto row = static_cast<int64_t>(std::floor((static_cast<double>(y) + 0.5) / scale)) - top;
    for (int64_t x = x0; x < x1; ++x)
      if (srcInk(static_cast<int64_t>(std::floor((static_cast<double>(x) + 0.5) / scale)) - left, row)) put(x, y);
  }
  return bitmap;
}

}  // namespace folium

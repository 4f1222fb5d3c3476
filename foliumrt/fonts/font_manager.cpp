#include <folium/fonts/font_manager.h>

#include <algorithm>
#include <atomic>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/platform/font.h>

#include "core/number_text.h"
#include "fonts/face_check.h"
#include "fonts/glyph_names.h"
#include "fonts/shaper.h"
#include "fonts/subset_opentype.h"
#include "fonts/truetype.h"
#include "platform/emf_context.h"
#include "platform/font_face.h"

namespace folium {

std::string RemoveSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

bool TNameLess::operator()(std::string_view a, std::string_view b) const noexcept {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// ---------------------------------------------------------------------------

TPhysicalFont::TPhysicalFont(std::string family, std::string uniqueName, int32_t style, int32_t fontType,
                             const TLogFont& logFont)
    : Family(std::move(family)), Style(style), FontType(fontType), LogFont(logFont), UniqueName(std::move(uniqueName)) {}

TPhysicalFont::~TPhysicalFont() = default;

void TPhysicalFont::Open() {
  if (FOpened.load(std::memory_order_acquire)) return;
  std::call_once(FHandleOnce, [this] {
    FSourceFile = LogFont.FileName;
    // Outline faces only: a raster entry is measured with the outline face that
    // stands in for it.
    TLogFont record = LogFont;
    record.OutPrecision = kOutPrecisionOutlineOnly;
    std::unique_ptr<TFontHandle> handle;
    try {
      handle = TFontHandle::Create(record);
    } catch (const EFolium&) {
      FDamage = "it cannot be opened";
      return;
    }
    if (FSourceFile.empty()) {
      FSourceFile = handle->FileName();
    } else if (handle->FileName() != FSourceFile || handle->FaceIndex() != LogFont.FaceIndex) {
      // The file itself could not be opened and another face was found by name.
      FDamage = "it cannot be opened";
      return;
    }
    // A damaged face is found here, before anything is measured in it.
    if (handle->IsOutline()) FDamage = FaceProblem(*handle, handle->FaceIndex());
    if (FDamage.empty()) FHandle = std::move(handle);
  });
  FOpened.store(true, std::memory_order_release);
}

const std::string& TPhysicalFont::Damage() {
  Open();
  return FDamage;
}

const std::string& TPhysicalFont::SourceFile() {
  Open();
  return FSourceFile;
}

TFontHandle& TPhysicalFont::GetHandle() {
  Open();
  if (!FHandle)
    throw EFormatError(TErrorCode::kFontUnavailable, "Font file \"" + FSourceFile + "\" cannot be used: " + FDamage);
  return *FHandle;
}

THashInt& TPhysicalFont::GetUnicodeMap() {
  std::call_once(FMapOnce, [this] {
    // Read with a reader of its own, so that the face selected in the manager and
    // the table buffer of the manager's reader stay as they are.
    TTrueTypeReader reader;
    reader.SetFontData(&GetHandle());
    std::unique_ptr<THashInt> map = reader.ParseTtfCmapSection();
    FUnicodeMap = map ? std::move(map) : std::make_unique<THashInt>();
  });
  return *FUnicodeMap;
}

bool TPhysicalFont::HasGlyph(int32_t code) {
  THashInt& map = GetUnicodeMap();
  {
    std::shared_lock lock(FMapLock);
    if (map.Get(code) != 0) return true;
  }
  if (code > 0xFFFF) {
    // The character map read holds the Basic Multilingual Plane; a character
    // beyond it is looked up in the face's full Unicode map when first asked for.
    if (code > 0x10FFFF || IsRaster()) return false;
    const uint32_t glyph = GetHandle().GlyphIndex(static_cast<char32_t>(code));
    if (glyph == 0 || glyph > 0xFFFF) return false;
    std::unique_lock lock(FMapLock);
    map.Put(code, static_cast<int32_t>(glyph));
    return true;
  }
  std::unique_lock lock(FMapLock);
  if (map.Get(code) != 0) return true;  // moved meanwhile by another thread
  // Copied first: Get returns a reference into the map, which Put moves.
  const int32_t symbolGlyph = code >= 0 && code < 256 ? map.Get(code + 0xF000) : 0;
  if (symbolGlyph == 0) return false;
  // Symbol fonts map their characters at 0xF000 + code.
  map.Put(code, symbolGlyph);
  map.Put(code + 0xF000, 0);
  return true;
}

int32_t TPhysicalFont::ServingCode(int32_t code) {
  if (HasGlyph(code)) return code;
  THashInt& map = GetUnicodeMap();
  std::shared_lock lock(FMapLock);
  if (map.Get(32) != 0) return 32;
  return map.GetIndex(0);
}

TLogicalFont::TLogicalFont(std::string family, int32_t style, TPhysicalFont* physical, TLogicalFont* original)
    : Family(std::move(family)), Style(style), PhysFont(physical), OrigFont(original ? original : this) {}

namespace {

constexpr int32_t kSubsetSize = 255;

// A symbolic program's character map holds code c at 0xF000 + c.
constexpr int32_t kSymbolBase = 0xF000;

// The order in which a subset's characters get their codes: the space's code
// 32 first, then the codes a literal string holds without an escape, the
// escaped ones last.
constexpr std::array<uint8_t, kSubsetSize> MakeCodeOrder() {
  std::array<uint8_t, kSubsetSize> order{};
  size_t n = 0;
  auto escaped = [](int32_t c) { return c == '(' || c == ')' || c == '\\' || c == '\r'; };
  for (int32_t c = 32; c <= 255; ++c)
    if (!escaped(c)) order[n++] = static_cast<uint8_t>(c);
  for (int32_t c = 1; c < 32; ++c)
    if (!escaped(c)) order[n++] = static_cast<uint8_t>(c);
  for (int32_t c : {'\r', '(', ')', '\\'}) order[n++] = static_cast<uint8_t>(c);
  return order;
}

constexpr std::array<uint8_t, kSubsetSize> kCodeOrder = MakeCodeOrder();

// How far a subset's characters are turned against that order: the space
// takes the first code, 32; in a subset without it the first character takes
// the second, so code 32 goes to a 255th character only.
int32_t CodeShift(const THashInt& used, int32_t subset) noexcept {
  const int32_t space = used.IndexOfIndex(32);
  if (space < 0 || space / kSubsetSize != subset) return 1;
  return (kSubsetSize - space % kSubsetSize) % kSubsetSize;
}

}  // namespace

TLogicalFont::TCode TLogicalFont::CodeAt(int32_t position) const noexcept {
  const int32_t subset = position / kSubsetSize;
  const int32_t shift = CodeShift(UsedChars, subset);
  return {subset, kCodeOrder[static_cast<size_t>((position % kSubsetSize + shift) % kSubsetSize)]};
}

bool TLogicalFont::SpaceIsCode32(int32_t subset) const noexcept {
  const int32_t space = UsedChars.IndexOfIndex(32);
  return space >= 0 && space / kSubsetSize == subset;
}

void TLogicalFont::PutUsed(int32_t code, int32_t width) {
  UsedChars.Put(code, width);
  if (static_cast<uint32_t>(code) > 0xFFFF) return;
  auto& page = FKnown[static_cast<uint32_t>(code) >> 8];
  if (!page) page = std::make_unique<TWidthPage>();
  (*page)[static_cast<uint32_t>(code) & 0xFF] = width;
}

int32_t TLogicalFont::GlyphKey(int32_t glyph, std::u16string_view text) {
  TLogicalFont& owner = *OrigFont;
  auto key = std::make_pair(glyph, std::u16string(text));
  const auto it = owner.FGlyphKeyIndex.find(key);
  if (it != owner.FGlyphKeyIndex.end()) return it->second;
  const int32_t k = kGlyphKeyBase + static_cast<int32_t>(owner.FGlyphKeys.size());
  owner.FGlyphKeys.push_back(TGlyphKey{glyph, key.second});
  owner.FGlyphKeyIndex.emplace(std::move(key), k);
  return k;
}

const TLogicalFont::TGlyphKey* TLogicalFont::GlyphKeyAt(int32_t key) const noexcept {
  const std::vector<TGlyphKey>& keys = OrigFont->FGlyphKeys;
  if (!IsGlyphKey(key) || static_cast<size_t>(key - kGlyphKeyBase) >= keys.size()) return nullptr;
  return &keys[static_cast<size_t>(key - kGlyphKeyBase)];
}

// ---------------------------------------------------------------------------

TFontManager::TFontManager() : TFontManager(std::make_shared<TFontRegistry>()) {}

TFontManager::TFontManager(std::shared_ptr<TFontRegistry> registry)
    : FRegistry(std::move(registry)),
      Physicals(FRegistry->Physicals),
      Families(FRegistry->Families),
      FReader(std::make_unique<TTrueTypeReader>()),
      FShaper(std::make_unique<TShaper>()),
      FFeatures(&*FFeatureSets.emplace().first) {}

TFontManager::~TFontManager() {
  RemoveFontHandle();
  FPrepared.clear();
  FFallbacks.clear();
  Logicals.Clear();
}

void TFontManager::RegisterFont(const TEnumLogFont& logfont, const std::string& /*faceName*/, int32_t fontType) {
  FRegistry->RegisterFont(logfont, fontType);
}

void TFontRegistry::RegisterFont(const TEnumLogFont& logfont, int32_t fontType) {
  const std::string family = WideToAnsi(logfont.LogFont.FaceName.substr(0, kLogFontFaceSize - 1));
  int32_t style = FontStyleFromFlags(logfont.LogFont.Weight >= 600, logfont.LogFont.Italic != 0);
  // The first face enumerated for a family and style wins.
  TPhysicalFamily* fam = Families.Find(RemoveSpaces(family));
  if (fam && fam->Physical[static_cast<size_t>(style)]) return;
  TLogFont record = logfont.LogFont;
  record.Height = -10000;
  record.Width = 0;
  if (fontType == kFontTypeRaster) {
    // Italic raster faces are dropped; bold ones serve as regular.
    style &= 2;
    if (style != 0) return;
  } else {
    record.OutPrecision = kOutPrecisionOutlineOnly;
  }
  std::string uniqueName = RemoveSpaces(WideToAnsi(logfont.FullName.substr(0, kLogFontFullNameSize - 1)));
  if (uniqueName.empty() || Physicals.Find(uniqueName)) return;
  TPhysicalFont& font =
      Physicals.Add(uniqueName, std::make_unique<TPhysicalFont>(family, uniqueName, style, fontType, record));
  if (!fam) fam = &Families.Add(RemoveSpaces(family), std::make_unique<TPhysicalFamily>(family));
  fam->Physical[static_cast<size_t>(style)] = &font;
  // Fallback answers found before this face was there are asked again.
  std::lock_guard lock(FFallbackLock);
  FByFile.clear();
  FFallbackFaces.clear();
}

void TFontManager::Reset() {
  SetFontHandle(nullptr);
  FCurrentFont = nullptr;
  FDefaultFont = nullptr;
  FPrepared.clear();
  FFallbacks.clear();
  FSelected.clear();
  Logicals.Clear();
  FWarnings.clear();
  FDefaultFont = &SelectFont("Arial", false, false);
  FDefaultFontUsed = false;
}

bool TFontManager::Unused(const TLogicalFont& font) const noexcept {
  return &font == FDefaultFont && !FDefaultFontUsed;
}

void TFontManager::AddWarning(std::string message) {
  if (std::find(FWarnings.begin(), FWarnings.end(), message) == FWarnings.end())
    FWarnings.push_back(std::move(message));
}

void TFontManager::AvailableFontFamilies(std::vector<std::string>& families) const {
  families.clear();
  for (const auto& [key, family] : Families) families.push_back(key);
}

const std::vector<TPhysicalFamily*>& TFontRegistry::Aliases(std::string_view name) {
  const std::string key = RemoveSpaces(name);
  std::lock_guard lock(FAliasLock);
  const auto cached = FAliases.find(key);
  if (cached != FAliases.end()) return cached->second;
  // Metric-compatible families that are installed (Arial is served by
  // Liberation Sans, Times New Roman by Liberation Serif). Entries are never
  // changed once made, so the list stays valid after the lock is released.
  std::vector<TPhysicalFamily*> found;
  for (const std::string& alias : MetricAliases(WideToUtf8(AnsiToWide(name)))) {
    TPhysicalFamily* fam = Families.Find(RemoveSpaces(WideToAnsi(Utf8ToWide(alias))));
    if (fam && std::find(found.begin(), found.end(), fam) == found.end()) found.push_back(fam);
  }
  return FAliases.emplace(key, std::move(found)).first->second;
}

namespace {

// Whether a face has outlines to draw (TrueType or CFF), not bitmaps only.
bool HasOutlines(TFontHandle& handle) {
  for (const char* tag : {"glyf", "CFF ", "CFF2"})
    if (handle.GetFontData(NameToKeySwap(tag), 0, nullptr, 0) > 0) return true;
  return false;
}

}  // namespace

TPhysicalFont* TFontRegistry::FallbackFace(TPhysicalFont& font, int32_t style, int32_t ch) {
  std::lock_guard lock(FFallbackLock);
  const auto cacheKey = std::make_tuple(&font, style, ch);
  if (const auto it = FFallbackFaces.find(cacheKey); it != FFallbackFaces.end()) return it->second;
  std::unique_ptr<TFallbackFaces>& list = FFallbackLists[std::make_pair(&font, style)];
  if (!list && Config)
    list = Config->FallbackFaces(AnsiToWide(font.Family), (style & 1) ? kWeightBold : kWeightRegular, (style & 2) != 0);
  if (FByFile.empty()) {
    for (const auto& [name, face] : Physicals)
      FByFile.emplace(std::make_pair(face->LogFont.FileName, face->LogFont.FaceIndex), face.get());
  }
  TPhysicalFont* found = nullptr;
  // TrueType outlines first: those faces are embedded as subsets.
  for (int pass = 0; list && pass < 2 && !found; ++pass) {
    for (size_t i = 0; i < list->Count() && !found; ++i) {
      const TFallbackFaces::TFace& candidate = list->Face(i);
      if (candidate.TrueTypeOutlines != (pass == 0) || !list->HasChar(i, static_cast<char32_t>(ch))) continue;
      const auto it = FByFile.find(std::make_pair(candidate.FileName, candidate.FaceIndex));
      if (it == FByFile.end() || it->second == &font || it->second->IsRaster()) continue;
      TPhysicalFont& face = *it->second;
      try {
        if (face.Damage().empty() && HasOutlines(face.GetHandle()) && face.HasGlyph(ch)) found = &face;
      } catch (const EFolium&) {
        // A face that cannot be opened or read is no fallback.
      }
    }
  }
  FFallbackFaces.emplace(cacheKey, found);
  return found;
}

namespace {

// The face of fam that serves style: the style's own, else the family's first
// face (regular, bold, italic, bold italic), passing over damaged faces, which
// are added to skipped. False when no face of fam can be used.
bool ServingSlot(const TPhysicalFamily& fam, int32_t style, size_t& slot, std::vector<TPhysicalFont*>& skipped) {
  const auto usable = [&](size_t i) {
    TPhysicalFont* face = fam.Physical[i];
    if (!face) return false;
    if (face->Damage().empty()) return true;
    if (std::find(skipped.begin(), skipped.end(), face) == skipped.end()) skipped.push_back(face);
    return false;
  };
  if (usable(static_cast<size_t>(style))) {
    slot = static_cast<size_t>(style);
    return true;
  }
  for (size_t i = 0; i < fam.Physical.size(); ++i) {
    if (usable(i)) {
      slot = i;
      return true;
    }
  }
  return false;
}

}  // namespace

TFontRegistry::TResolved TFontRegistry::Resolve(std::string_view family, int32_t style) {
  TResolved r;
  const auto serves = [&](TPhysicalFamily* fam) {
    if (!fam || !ServingSlot(*fam, style, r.Slot, r.Skipped)) return false;
    r.Family = fam;
    return true;
  };
  for (const std::string_view name : {family, std::string_view("Arial")}) {
    if (serves(Families.Find(RemoveSpaces(name)))) return r;
    for (TPhysicalFamily* alias : Aliases(name))
      if (serves(alias)) return r;
    r.Substituted = true;
  }
  // No font installed at all: the list index error, as the empty list raises it.
  if (Families.Count() == 0) throw EFolium(TErrorCode::kFontUnavailable, "List index out of bounds (0)");
  for (const auto& [key, fam] : Families)
    if (serves(fam.get())) return r;
  // Every installed face is damaged.
  TPhysicalFont& first = *r.Skipped.front();
  std::string message = "Font file \"" + first.SourceFile() + "\" cannot be used: " + first.Damage() +
                        ", and no other installed font can stand in for \"" + std::string(family) + "\"";
  if (r.Skipped.size() > 1)
    message += " (" + std::to_string(r.Skipped.size()) + " damaged font files were passed over)";
  throw EFolium(TErrorCode::kFontUnavailable, message);
}

TPhysicalFamily& TFontRegistry::ResolveFamily(std::string_view family) { return *Resolve(family, 0).Family; }

TFontRegistry::TResolved TFontManager::Resolve(std::string_view family, int32_t style) {
  TFontRegistry::TResolved r = FRegistry->Resolve(family, style);
  for (TPhysicalFont* face : r.Skipped)
    AddWarning("Font file \"" + face->SourceFile() + "\" is damaged and was skipped: " + face->Damage());
  if (r.Substituted)
    AddWarning("Font family \"" + std::string(family) + "\" is not available; \"" + r.Family->Family +
               "\" stands in for it");
  return r;
}

TPhysicalFamily& TFontManager::ResolveFamily(std::string_view family) { return *Resolve(family, 0).Family; }

TPhysicalFont& TFontManager::ResolveFace(std::string_view family, bool bold, bool italic) {
  const TFontRegistry::TResolved r = Resolve(family, FontStyleFromFlags(bold, italic));
  return *r.Family->Physical[r.Slot];
}

TLogicalFont& TFontManager::SelectFont(std::string_view family, bool bold, bool italic) {
  const int32_t style = FontStyleFromFlags(bold, italic);
  // Asked before: the font found then (the registry does not change, and the
  // warnings of a resolution were given the first time).
  for (const TSelected& known : FSelected) {
    if (known.Style != style || known.Family != family) continue;
    if (known.Font->OrigFont == FDefaultFont) FDefaultFontUsed = true;  // itself, or a style drawn with it
    SetCurrentFont(known.Font);
    return *known.Font;
  }
  constexpr size_t kSelected = 16;
  if (FSelected.size() == kSelected) FSelected.erase(FSelected.begin());
  const TFontRegistry::TResolved resolved = Resolve(family, style);
  TPhysicalFamily& fam = *resolved.Family;
  const std::string key = std::to_string(style) + "_" + fam.Family;
  if (TLogicalFont* existing = Logicals.Find(key)) {
    if (existing->OrigFont == FDefaultFont) FDefaultFontUsed = true;  // itself, or a style drawn with it
    SetCurrentFont(existing);
    FSelected.push_back(TSelected{std::string(family), style, existing});
    return *existing;
  }
  const size_t i = resolved.Slot;
  TLogicalFont* orig = nullptr;
  if (static_cast<int32_t>(i) != style) {
    const std::string key2 = std::to_string(i) + "_" + fam.Family;
    orig = Logicals.Find(key2);
    if (!orig)
      orig = &Logicals.Add(key2, std::make_unique<TLogicalFont>(std::string(family), static_cast<int32_t>(i),
                                                                fam.Physical[i], nullptr));
  }
  if (orig != nullptr && orig == FDefaultFont) FDefaultFontUsed = true;  // a style drawn with it
  TLogicalFont& font =
      Logicals.Add(key, std::make_unique<TLogicalFont>(std::string(family), style, fam.Physical[i], orig));
  FSelected.push_back(TSelected{std::string(family), style, &font});
  SetCurrentFont(&font);
  // Every logical font holds the space from the start.
  CharWidth(32);
  return font;
}

void TFontManager::SetCurrentFont(TLogicalFont* value) {
  if (value != nullptr && value == FDefaultFont) FDefaultFontUsed = true;
  FCurrentFont = value;
  SetFontHandle(value ? &value->PhysFont->GetHandle() : nullptr);
}

void TFontManager::SetFontHandle(TFontHandle* handle) noexcept {
  FHandle = handle;
  FReader->SetFontData(handle);
}

TFontHandle* TFontManager::RemoveFontHandle() noexcept {
  TFontHandle* previous = FHandle;
  SetFontHandle(nullptr);
  return previous;
}

void TFontManager::GenerateTtfSubset(TPhysicalFont& font, std::span<const int32_t> subset,
                                     std::string_view postScript) {
  THashInt& map = font.GetUnicodeMap();
  const auto lock = font.MapReadLock();
  SetFontHandle(&font.GetHandle());
  FReader->GenerateTtfSubset(*FHandle, map, subset, postScript);
}

void TFontManager::GetPostScriptNames(std::span<const int32_t> subset, std::vector<std::string>& post) {
  if (!FCurrentFont || !FHandle) throw EFolium(TErrorCode::kMisuse, "No font selected");
  TPhysicalFont& font = *FCurrentFont->PhysFont;
  font.GetUnicodeMap();
  const auto lock = font.MapReadLock();
  FReader->GetPostScriptNames(*FHandle, FCurrentFont->PhysFont->GetUnicodeMap(), subset, post);
}

void TFontManager::GetSubset(TLogicalFont& log, std::string& name, std::string& body, std::vector<std::string>& post,
                             THashInt& widths) {
  SetCurrentFont(&log);
  TPhysicalFont& font = *log.PhysFont;
  std::vector<int32_t> subset;
  subset.reserve(static_cast<size_t>(std::max(log.SubsetCount, 0)));
  for (int32_t i = 0; i < log.SubsetCount; ++i) subset.push_back(log.UsedChars.GetIndex(log.SubsetFirst + i));

  name = font.UniqueName;
  // The subset's number as two letters: AAAAAA+ for the first subset of a font,
  // AAAAAB+ for the second.
  const int32_t k = log.SubsetFirst / 255;
  const std::string tag = std::string("AAAA") + static_cast<char>('A' + k / 26) +
                          static_cast<char>('A' + k % 26) + "+";
  auto fillWidths = [&] {
    for (int32_t i = 0; i < log.SubsetCount; ++i)
      widths.Put(log.CodeAt(log.SubsetFirst + i).Code, log.UsedChars.GetValueAt(log.SubsetFirst + i));
  };

  if (font.IsRaster()) {
    body.clear();
    name = tag + name;
    for (int32_t c : subset) post.push_back(GlyphPostScriptName(c));
    fillWidths();
    return;
  }
  if (log.Embedded && IsCffFace(font.GetHandle())) {
    // An OpenType subset: readers find each glyph through the character map,
    // by the Unicode value of its glyph name.
    body = SubsetOpenType(font.GetHandle(), font.GetHandle().FaceIndex(), subset);
    if (!body.empty()) name = tag + name;  // no tag for a subset that is not there
    for (int32_t c : subset) post.push_back(GlyphPostScriptName(c));
  } else if (log.Embedded) {
    // A subset with glyphs that shaping reached is written as a symbolic
    // font: its program maps each code c (as 0xF000 + c) to its glyph, as
    // readers find a symbolic font's glyphs, since no character names those.
    if (std::any_of(subset.begin(), subset.end(), TLogicalFont::IsGlyphKey)) {
      THashInt map;
      std::vector<int32_t> program;
      {
        THashInt& faceMap = font.GetUnicodeMap();
        const auto lock = font.MapReadLock();
        for (int32_t i = 0; i < log.SubsetCount; ++i) {
          const int32_t c = subset[static_cast<size_t>(i)];
          const TLogicalFont::TGlyphKey* key = log.GlyphKeyAt(c);
          const int32_t code = kSymbolBase + log.CodeAt(log.SubsetFirst + i).Code;
          map.Put(code, key ? key->Glyph : faceMap.Get(c));
          program.push_back(code);
        }
      }
      std::sort(program.begin(), program.end());
      SetFontHandle(&font.GetHandle());
      FReader->GenerateTtfSubset(*FHandle, map, program, tag + name, true);
    } else {
      GenerateTtfSubset(font, subset, tag + name);
    }
    body = FReader->GetPageStream().DataString();
    if (!body.empty()) name = tag + name;
    FReader->NewPageStream();
    SetFontHandle(&font.GetHandle());
    GetPostScriptNames(subset, post);
    // The subset's own 'post' table and character map name every glyph after
    // its character.
    for (size_t i = 0; i < subset.size() && i < post.size(); ++i) post[i] = GlyphPostScriptName(subset[i]);
  } else {
    name += StyleSuffix[static_cast<size_t>(log.Style & ~log.OrigFont->Style & 3)];
    body.clear();
    FReader->NewPageStream();
    SetFontHandle(&font.GetHandle());
    GetPostScriptNames(subset, post);
    for (size_t i = 0; i < subset.size() && i < post.size(); ++i)
      if (post[i].empty()) post[i] = GlyphPostScriptName(subset[i]);
  }
  fillWidths();
}

namespace {

// Characters that are not shown but act on their neighbours (joiners, marks of
// direction, variation selectors, the byte-order mark, ...): a face without a
// glyph for one draws nothing for it.
bool IsInvisibleFormat(int32_t code) noexcept {
  return code == 0x00AD || code == 0x034F || code == 0x061C || (code >= 0x115F && code <= 0x1160) ||
         (code >= 0x17B4 && code <= 0x17B5) || (code >= 0x180B && code <= 0x180F) ||
         (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2060 && code <= 0x206F) || code == 0x3164 || (code >= 0xFE00 && code <= 0xFE0F) ||
         code == 0xFEFF || code == 0xFFA0 || (code >= 0xFFF0 && code <= 0xFFF8) ||
         (code >= 0x1BCA0 && code <= 0x1BCA3) || (code >= 0x1D173 && code <= 0x1D17A) ||
         (code >= 0xE0000 && code <= 0xE0FFF);
}

// The space and control characters: a face without them has them measured and
// drawn as its space, or as its smallest character when it lacks the space too.
bool KeepsSubstitute(int32_t code) noexcept { return code <= 0x20 || (code >= 0x7F && code < 0xA0); }

std::string CodePointName(int32_t code) { return "U+" + IntToAnsiHex(code, 4); }

}  // namespace

int32_t TFontManager::CharWidth(int32_t code) {
  TLogicalFont* f = FCurrentFont;
  if (!f) throw EFolium(TErrorCode::kMisuse, "No font selected");
  if (f == FDefaultFont) FDefaultFontUsed = true;
  const int32_t known = f->KnownWidth(code);
  if (known != 0) return known;  // a zero width is measured again
  if (!f->PhysFont->IsRaster()) {
    if (KeepsSubstitute(code))
      code = f->PhysFont->ServingCode(code);
    else if (!f->PhysFont->HasGlyph(code))
      return MissingCharWidth(*f, code);
  }
  int32_t advance = 0;
  if (!FHandle || !FHandle->GetCharWidth(static_cast<char32_t>(code), advance)) advance = 10000;
  const int32_t width = (advance + 5) / 10;
  f->PutUsed(code, width);
  return width;
}

int32_t TFontManager::MissingCharWidth(TLogicalFont& f, int32_t code) {
  const auto key = std::make_pair(&f, code);
  auto it = FFallbacks.find(key);
  if (it == FFallbacks.end()) {
    TLogicalFont* fallback = nullptr;
    if (!IsInvisibleFormat(code) && code >= 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
      if (TPhysicalFont* face = FRegistry->FallbackFace(*f.PhysFont, f.Style, code)) {
        // In the asked style where the fallback family has a face for it that
        // shows the character, else in the face found.
        fallback = &SelectFont(face->Family, (f.Style & 1) != 0, (f.Style & 2) != 0);
        if (!fallback->PhysFont->HasGlyph(code))
          fallback = &SelectFont(face->Family, (face->Style & 1) != 0, (face->Style & 2) != 0);
        SetCurrentFont(&f);
      }
    }
    it = FFallbacks.emplace(key, fallback).first;
  }
  if (TLogicalFont* fallback = it->second) {
    SetCurrentFont(fallback);
    const int32_t width = CharWidth(code);
    SetCurrentFont(&f);
    return width;
  }
  if (IsInvisibleFormat(code)) return 0;
  // No installed face shows it: the font's missing-glyph box stands in, and the
  // character is still recorded, so the text keeps it.
  int32_t advance = 0;
  if (!FHandle || !FHandle->GetGlyphWidth(0, advance)) advance = 10000;
  const int32_t width = (advance + 5) / 10;
  f.PutUsed(code, width);
  AddWarning("No installed font can show " + CodePointName(code));
  return width;
}

TLogicalFont* TFontManager::FallbackFont(const TLogicalFont& font, int32_t ch) const {
  const auto it = FFallbacks.find(std::make_pair(&font, ch));
  return it == FFallbacks.end() ? nullptr : it->second;
}

int32_t TFontManager::CharsWidth(std::u16string_view s) {
  int32_t total = 0;
  const TLogicalFont* f = FCurrentFont;
  if (f != nullptr && f == FDefaultFont && !s.empty()) FDefaultFontUsed = true;
  for (size_t i = 0; i < s.size(); ++i) {
    int32_t code = s[i];
    // A character measured before costs one read of the font's table.
    if (code < 0xD800 || code > 0xDBFF) {
      if (f != nullptr) {
        if (const int32_t known = f->KnownWidth(code); known != 0) {
          total += known;
          continue;
        }
      }
    } else if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // A surrogate pair is one character.
      code = 0x10000 + ((code - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    total += CharWidth(code);
    f = FCurrentFont;
  }
  return total;
}

namespace {

// v / 10 rounded to the nearest, halves away from zero.
int32_t Tenth(int32_t v) noexcept { return v >= 0 ? (v + 5) / 10 : -((-v + 5) / 10); }

// The character at s[i], a surrogate pair taken whole; length is set to its units.
int32_t CharAt(std::u16string_view s, size_t i, size_t& length) noexcept {
  const int32_t unit = s[i];
  length = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    length = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  return unit;
}

}  // namespace

template <class F>
void TFontManager::ForEachFontRun(TLogicalFont& font, std::u16string_view s, F&& each) const {
  TLogicalFont* runFont = nullptr;
  size_t first = 0;
  for (size_t i = 0; i < s.size();) {
    size_t length = 1;
    const int32_t ch = CharAt(s, i, length);
    TLogicalFont* g = &font;
    if (font.KnownWidth(ch) == 0) {
      if (TLogicalFont* fallback = FallbackFont(font, ch))
        g = fallback;
      else if (runFont)
        g = runFont;  // a mark or an invisible character: with its base
    }
    if (g != runFont) {
      if (runFont) each(*runFont, first, i - first);
      runFont = g;
      first = i;
    }
    i += length;
  }
  if (runFont) each(*runFont, first, s.size() - first);
}

const std::string* TFontManager::SetFeatures(std::string_view features) {
  if (*FFeatures != features) {
    auto it = FFeatureSets.find(features);
    if (it == FFeatureSets.end()) it = FFeatureSets.emplace(features).first;
    FFeatures = &*it;
  }
  return FFeatures;
}

int32_t TFontManager::StringWidthW(std::u16string_view s) {
  const int32_t plain = CharsWidth(s);
  FLastShaped = false;
  TLogicalFont* f = FCurrentFont;
  if (f == nullptr || s.empty()) return plain;
  int32_t delta = 0;
  std::u16string scratch;
  ForEachFontRun(*f, s, [&](TLogicalFont& g, size_t first, size_t count) {
    if (!FShaper->CanShape(*g.PhysFont)) return;
    const std::u16string_view text = s.substr(first, count);
    const TShapedRun& run = FShaper->Shape(*g.PhysFont, text, *FFeatures);
    if (run.Trivial) return;
    FLastShaped = true;
    size_t length = 1;
    for (size_t i = 0; i < text.size(); i += length) delta -= g.KnownWidth(CharAt(text, i, length));
    for (const TShapedGlyph& glyph : run.Glyphs) {
      int32_t width = 0;
      if (glyph.Plain) {
        width = g.KnownWidth(static_cast<int32_t>(glyph.Char));
      } else {
        const int32_t key = g.GlyphKey(static_cast<int32_t>(glyph.Glyph), GlyphText(glyph, text, scratch));
        width = (glyph.Nominal + 5) / 10;
        if (g.UsedChars.IndexOfIndex(key) < 0) g.PutUsed(key, width);
      }
      delta += width + Tenth(glyph.Advance - glyph.Nominal);
    }
  });
  return plain + delta;
}

bool TFontManager::PlaceWord(TLogicalFont& font, std::u16string_view word, std::string_view features,
                             std::vector<TPlacedGlyph>& out) {
  out.clear();
  bool changed = false;
  int32_t shift = 0;
  std::u16string scratch;
  ForEachFontRun(font, word, [&](TLogicalFont& g, size_t first, size_t count) {
    const std::u16string_view text = word.substr(first, count);
    const TShapedRun* run = FShaper->CanShape(*g.PhysFont) ? &FShaper->Shape(*g.PhysFont, text, features) : nullptr;
    size_t length = 1;
    if (!run || run->Trivial) {
      for (size_t i = 0; i < text.size(); i += length) out.push_back({nullptr, CharAt(text, i, length), shift, 0});
      return;
    }
    changed = true;
    for (const TShapedGlyph& glyph : run->Glyphs) {
      TPlacedGlyph placed;
      placed.Shift = shift + Tenth(glyph.XOffset);
      placed.Rise = Tenth(glyph.YOffset);
      if (glyph.Plain) {
        placed.Key = static_cast<int32_t>(glyph.Char);
      } else {
        placed.Font = &g;
        placed.Key = g.GlyphKey(static_cast<int32_t>(glyph.Glyph), GlyphText(glyph, text, scratch));
      }
      if (glyph.Actual) {
        placed.Actual = true;
        placed.ClusterBegin = static_cast<uint32_t>(first) + glyph.Cluster;
        placed.ClusterEnd = static_cast<uint32_t>(first) + glyph.ClusterEnd;
      }
      shift += Tenth(glyph.Advance - glyph.Nominal);
      out.push_back(placed);
    }
  });
  return changed;
}

void TFontManager::ClusterAdvances(std::u16string_view s, std::string_view features, std::vector<int32_t>& advances,
                                   std::vector<uint8_t>& starts) {
  advances.assign(s.size(), 0);
  starts.assign(s.size(), 0);
  TLogicalFont* f = FCurrentFont;
  if (f == nullptr || s.empty()) return;
  CharsWidth(s);  // records the characters, and the fallback faces that show them
  ForEachFontRun(*f, s, [&](TLogicalFont& g, size_t first, size_t count) {
    const std::u16string_view text = s.substr(first, count);
    const TShapedRun* run = FShaper->CanShape(*g.PhysFont) ? &FShaper->Shape(*g.PhysFont, text, features) : nullptr;
    size_t length = 1;
    if (!run || run->Trivial) {
      for (size_t i = 0; i < text.size(); i += length) {
        advances[first + i] = g.KnownWidth(CharAt(text, i, length));
        starts[first + i] = 1;
      }
      return;
    }
    // A cluster drawn with glyphs of its own characters' choosing: 1 while
    // every glyph is its character's own, 2 once one is not.
    std::vector<uint8_t> plain(text.size(), 0);
    for (const TShapedGlyph& glyph : run->Glyphs) {
      if (glyph.Cluster >= text.size()) continue;
      const int32_t width = glyph.Plain ? g.KnownWidth(static_cast<int32_t>(glyph.Char)) : (glyph.Nominal + 5) / 10;
      advances[first + glyph.Cluster] += width + Tenth(glyph.Advance - glyph.Nominal);
      plain[glyph.Cluster] = glyph.Plain && plain[glyph.Cluster] != 2 ? 1 : 2;
    }
    // The stretch may be cut where it starts, and between two clusters of
    // plain glyphs: there the pieces shape as the whole does.
    starts[first] = 1;
    size_t previous = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (plain[i] == 0) continue;
      if (plain[i] == 1 && plain[previous] == 1) starts[first + i] = 1;
      previous = i;
    }
  });
}

int32_t TFontManager::StringWidth(std::string_view s) { return StringWidthW(AnsiToWide(s)); }

THashInt& TFontManager::AvailableCharacters() {
  if (!FCurrentFont) throw EFolium(TErrorCode::kMisuse, "No font selected");
  return FCurrentFont->PhysFont->GetUnicodeMap();
}

namespace {

int32_t SubsetsOf(const TLogicalFont& f) { return (f.UsedChars.Count() + 254) / 255; }

// Gives a derived font's characters to the font it is drawn with.
void MergeIntoOriginal(TLogicalFont& f) {
  TLogicalFont& orig = *f.OrigFont;
  for (int32_t i = 0; i < f.UsedChars.Count(); ++i) {
    const int32_t width = f.UsedChars.GetValueAt(i);
    orig.PutUsed(f.UsedChars.GetIndex(i), width);
  }
}

// Words on a line are written with the face's space between them, so a font
// written from a face that has one carries it with its own width.
void UseSpace(TFontManager& fonts, TLogicalFont& f) {
  if (f.PhysFont->IsRaster() || f.UsedChars.IndexOfIndex(32) >= 0 || !f.PhysFont->HasGlyph(32)) return;
  TLogicalFont* previous = fonts.CurrentFont();
  fonts.SetCurrentFont(&f);
  fonts.CharWidth(32);
  fonts.SetCurrentFont(previous);
}

}  // namespace

int32_t TFontManager::PrepareForEmbedding() {
  for (const auto& [key, f] : Logicals)
    if (!f->IsPrimary() && f->UsedChars.Count() > 0) MergeIntoOriginal(*f);
  FPrepared.clear();
  int32_t n = 1, total = 0;
  for (const auto& [key, f] : Logicals) {
    if (!f->IsPrimary() || f->UsedChars.Count() == 0 || Unused(*f)) continue;
    UseSpace(*this, *f);
    f->Embedded = true;
    f->InternalIndex = n++;
    total += SubsetsOf(*f);
    FPrepared.push_back(f.get());
  }
  return total;
}

int32_t TFontManager::PrepareForNative() {
  for (const auto& [key, f] : Logicals)
    if (!f->IsPrimary() && f->PhysFont->IsRaster() && f->UsedChars.Count() > 0) MergeIntoOriginal(*f);
  FPrepared.clear();
  int32_t n = 1, total = 0;
  for (const auto& [key, f] : Logicals) {
    if (f->UsedChars.Count() == 0 || (f->PhysFont->IsRaster() && !f->IsPrimary()) || Unused(*f)) continue;
    UseSpace(*this, *f);
    f->Embedded = false;
    f->InternalIndex = n++;
    total += SubsetsOf(*f);
    FPrepared.push_back(f.get());
  }
  return total;
}

TLogicalFont* TFontManager::PreparedFont(int32_t index) {
  if (index < 0) return nullptr;
  for (TLogicalFont* f : FPrepared) {
    const int32_t k = SubsetsOf(*f);
    if (index >= k) {
      index -= k;
      continue;
    }
    f->SubsetFirst = index * 255;
    f->SubsetCount = std::min(f->UsedChars.Count() - f->SubsetFirst, 255);
    f->InternalName = "F" + std::to_string(f->InternalIndex);
    if (index > 0) f->InternalName += "-" + std::to_string(index + 1);
    return f;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

namespace {

// The process-wide registry and its generation (how often it was replaced).
std::mutex gRegistryLock;
std::shared_ptr<TFontRegistry> gRegistry;
std::atomic<uint64_t> gRegistryGeneration{0};

// The calling thread's own manager, for work outside a document.
thread_local std::unique_ptr<TFontManager> tOwn;
thread_local uint64_t tOwnGeneration = 0;

// Vertical-writing faces, named with a leading at-sign, are never registered.
bool IsVertical(const TEnumLogFont& e) noexcept {
  return (!e.LogFont.FaceName.empty() && e.LogFont.FaceName[0] == u'@') ||
         (!e.FullName.empty() && e.FullName[0] == u'@');
}

std::shared_ptr<TFontRegistry> Filled(const TFontConfig& config) {
  auto registry = std::make_shared<TFontRegistry>();
  registry->Config = config.shared_from_this();
  for (const TEnumLogFont& e : config.EnumerateFaces()) {
    if (IsVertical(e)) continue;
    registry->RegisterFont(e, e.FontType);
    registry->Faces.push_back(TFontFace{WideToAnsi(e.FullName), e.FontType, e.LogFont});
  }
  return registry;
}

void Install(std::shared_ptr<TFontRegistry> registry) {
  {
    std::lock_guard lock(gRegistryLock);
    gRegistry = std::move(registry);
    ++gRegistryGeneration;
  }
  tOwn.reset();
}

}  // namespace

void EnumerateFonts(TFontManager& manager, const TFontConfig& config) {
  manager.Registry()->Config = config.shared_from_this();
  for (const TEnumLogFont& e : config.EnumerateFaces()) {
    if (IsVertical(e)) continue;
    manager.RegisterFont(e, WideToAnsi(e.FullName), e.FontType);
  }
}

std::shared_ptr<TFontRegistry> FontRegistry() {
  std::lock_guard lock(gRegistryLock);
  if (!gRegistry) {
    gRegistry = Filled(*TFontConfig::System());
    ++gRegistryGeneration;
  }
  return gRegistry;
}

const std::vector<TFontFace>& SystemFontFaces() { return FontRegistry()->Faces; }

TFontManager& FontManager() {
  const uint64_t generation = gRegistryGeneration.load(std::memory_order_acquire);
  if (!tOwn || tOwnGeneration != generation || generation == 0) {
    std::shared_ptr<TFontRegistry> registry = FontRegistry();
    tOwnGeneration = gRegistryGeneration.load(std::memory_order_acquire);
    tOwn = std::make_unique<TFontManager>(std::move(registry));
  }
  return *tOwn;
}

namespace {

// A platform font (TFont) stands for the face the registry resolves its name
// and style to: the registry answers for the platform layer from the start.
void ResolveFontFace(std::u16string_view name, bool bold, bool italic, std::string& fileName, int32_t& faceIndex) {
  const TFontRegistry::TResolved r = FontRegistry()->Resolve(WideToAnsi(name), FontStyleFromFlags(bold, italic));
  const TPhysicalFont& face = *r.Family->Physical[r.Slot];
  fileName = face.LogFont.FileName;
  faceIndex = face.LogFont.FaceIndex;
}

[[maybe_unused]] const bool gFaceResolverSet = (SetFaceResolver(&ResolveFontFace), true);

}  // namespace

void EnumerateSystemFonts() { Install(Filled(*TFontConfig::System())); }

std::unique_ptr<TFont> FontFromDC(const TEmfContext& dc, int32_t& Orientation) {
  const TLogFont& record = dc.GetCurrentFont();
  auto font = std::make_unique<TFont>();
  font->SetHeight(std::clamp(record.Height, -kMaxFontFromDCHeight, kMaxFontFromDCHeight));
  TFontStyles style;
  if (record.Weight >= kWeightBold) style.Include(TFontStyle::fsBold);
  // Only the value 1 counts, the way the platform's font object reads the record.
  if (record.Italic == 1) style.Include(TFontStyle::fsItalic);
  if (record.Underline == 1) style.Include(TFontStyle::fsUnderline);
  if (record.StrikeOut == 1) style.Include(TFontStyle::fsStrikeOut);
  font->SetStyle(style);
  font->SetCharset(record.CharSet);
  font->SetName(record.FaceName);
  const int pitch = record.PitchAndFamily & 0x0F;
  font->SetPitch(pitch == 1 ? TFontPitch::fpFixed : pitch == 2 ? TFontPitch::fpVariable : TFontPitch::fpDefault);
  font->SetColor(dc.GetTextColor());
  Orientation = record.Escapement;
  return font;
}

void RebuildFontManager(const TFontConfig& config) { Install(Filled(config)); }

}  // namespace folium

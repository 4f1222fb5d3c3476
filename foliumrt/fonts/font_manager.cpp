#include <folium/fonts/font_manager.h>

#include <algorithm>
#include <atomic>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

#include <folium/fonts/face_check.h>
#include <folium/fonts/glyph_names.h>
#include <folium/fonts/subset_opentype.h>
#include <folium/fonts/truetype.h>
#include <folium/platform/emf_context.h>
#include <folium/platform/font.h>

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

TFontHandle& TPhysicalFont::GetHandle() {
  std::call_once(FHandleOnce, [this] {
    // Outline faces only: a raster entry is measured with the outline face that
    // stands in for it.
    TLogFont record = LogFont;
    record.OutPrecision = kOutPrecisionOutlineOnly;
    std::unique_ptr<TFontHandle> handle = TFontHandle::Create(record);
    // A damaged face fails here, before anything is measured in it (and the
    // next use tries again, failing the same way).
    if (handle->IsOutline()) CheckFace(*handle, handle->FaceIndex(), handle->FileName());
    FHandle = std::move(handle);
  });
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

int32_t TPhysicalFont::ServingCode(int32_t code) {
  THashInt& map = GetUnicodeMap();
  {
    std::shared_lock lock(FMapLock);
    if (map.Get(code) != 0) return code;
  }
  std::unique_lock lock(FMapLock);
  if (map.Get(code) != 0) return code;  // moved meanwhile by another thread
  // Copied first: Get returns a reference into the map, which Put moves.
  const int32_t symbolGlyph = code < 256 ? map.Get(code + 0xF000) : 0;
  if (symbolGlyph != 0) {
    // Symbol fonts map their characters at 0xF000 + code.
    map.Put(code, symbolGlyph);
    map.Put(code + 0xF000, 0);
    return code;
  }
  if (map.Get(32) != 0) return 32;
  return map.GetIndex(0);
}

TLogicalFont::TLogicalFont(std::string family, int32_t style, TPhysicalFont* physical, TLogicalFont* original)
    : Family(std::move(family)), Style(style), PhysFont(physical), OrigFont(original ? original : this) {}

// ---------------------------------------------------------------------------

TFontManager::TFontManager() : TFontManager(std::make_shared<TFontRegistry>()) {}

TFontManager::TFontManager(std::shared_ptr<TFontRegistry> registry)
    : FRegistry(std::move(registry)),
      Physicals(FRegistry->Physicals),
      Families(FRegistry->Families),
      FReader(std::make_unique<TTrueTypeReader>()) {}

TFontManager::~TFontManager() {
  RemoveFontHandle();
  FPrepared.clear();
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
}

void TFontManager::Reset() {
  SetFontHandle(nullptr);
  FCurrentFont = nullptr;
  FDefaultFont = nullptr;
  FPrepared.clear();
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

TPhysicalFamily* TFontRegistry::FindFamily(std::string_view name) {
  const std::string key = RemoveSpaces(name);
  if (TPhysicalFamily* fam = Families.Find(key)) return fam;
  std::lock_guard lock(FAliasLock);
  const auto cached = FAliases.find(key);
  if (cached != FAliases.end()) return cached->second;
  // Not installed under this name: a metric-compatible family that is (Arial is
  // served by Liberation Sans, Times New Roman by Liberation Serif).
  TPhysicalFamily* found = nullptr;
  for (const std::string& alias : MetricAliases(WideToUtf8(AnsiToWide(name)))) {
    found = Families.Find(RemoveSpaces(WideToAnsi(Utf8ToWide(alias))));
    if (found) break;
  }
  FAliases.emplace(key, found);
  return found;
}

TPhysicalFamily& TFontRegistry::ResolveFamily(std::string_view family) {
  if (TPhysicalFamily* fam = FindFamily(family)) return *fam;
  if (TPhysicalFamily* fam = FindFamily("Arial")) return *fam;
  return Families.First();
}

TPhysicalFamily& TFontManager::ResolveFamily(std::string_view family) { return FRegistry->ResolveFamily(family); }

namespace {

// The style slot that serves a request: the style itself, else the family's first face.
size_t ServingSlot(const TPhysicalFamily& fam, int32_t style) {
  if (fam.Physical[static_cast<size_t>(style)]) return static_cast<size_t>(style);
  size_t i = 0;
  while (i < 3 && !fam.Physical[i]) ++i;
  return i;
}

}  // namespace

TPhysicalFont& TFontManager::ResolveFace(std::string_view family, bool bold, bool italic) {
  TPhysicalFamily& fam = ResolveFamily(family);
  return *fam.Physical[ServingSlot(fam, FontStyleFromFlags(bold, italic))];
}

TLogicalFont& TFontManager::SelectFont(std::string_view family, bool bold, bool italic) {
  TPhysicalFamily& fam = ResolveFamily(family);
  const int32_t style = FontStyleFromFlags(bold, italic);
  const std::string key = std::to_string(style) + "_" + fam.Family;
  if (TLogicalFont* existing = Logicals.Find(key)) {
    if (existing->OrigFont == FDefaultFont) FDefaultFontUsed = true;  // itself, or a style drawn with it
    SetCurrentFont(existing);
    return *existing;
  }
  const size_t i = ServingSlot(fam, style);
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
  if (!FCurrentFont || !FHandle) throw EFolium("No font selected");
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
    for (size_t i = 0; i < subset.size(); ++i)
      widths.Put(static_cast<int32_t>(i) + 1, log.UsedChars.Get(subset[i]));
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
    GenerateTtfSubset(font, subset, tag + name);
    body = FReader->GetPageStream().DataString();
    if (!body.empty()) name = tag + name;
    NewPageStream();
    SetFontHandle(&font.GetHandle());
    GetPostScriptNames(subset, post);
    // The subset's own 'post' table and character map name every glyph after
    // its character.
    for (size_t i = 0; i < subset.size() && i < post.size(); ++i) post[i] = GlyphPostScriptName(subset[i]);
  } else {
    name += StyleSuffix[static_cast<size_t>(log.Style & ~log.OrigFont->Style & 3)];
    body.clear();
    NewPageStream();
    SetFontHandle(&font.GetHandle());
    GetPostScriptNames(subset, post);
    for (size_t i = 0; i < subset.size() && i < post.size(); ++i)
      if (post[i].empty()) post[i] = GlyphPostScriptName(subset[i]);
  }
  fillWidths();
}

int32_t TFontManager::CharWidth(int32_t code) {
  TLogicalFont* f = FCurrentFont;
  if (!f) throw EFolium("No font selected");
  if (f == FDefaultFont) FDefaultFontUsed = true;
  const int32_t known = f->UsedChars.Get(code);
  if (known != 0) return known;  // a zero width is measured again
  if (!f->PhysFont->IsRaster()) code = f->PhysFont->ServingCode(code);
  int32_t advance = 0;
  if (!FHandle || !FHandle->GetCharWidth(static_cast<char16_t>(code), advance)) advance = 10000;
  const int32_t width = (advance + 5) / 10;
  f->UsedChars.Put(code, width);
  return width;
}

int32_t TFontManager::StringWidthW(std::u16string_view s) {
  int32_t total = 0;
  for (char16_t c : s) total += CharWidth(c);
  return total;
}

int32_t TFontManager::StringWidth(std::string_view s) { return StringWidthW(AnsiToWide(s)); }

THashInt& TFontManager::AvailableCharacters() {
  if (!FCurrentFont) throw EFolium("No font selected");
  return FCurrentFont->PhysFont->GetUnicodeMap();
}

namespace {

int32_t SubsetsOf(const TLogicalFont& f) { return (f.UsedChars.Count() + 254) / 255; }

// Gives a derived font's characters to the font it is drawn with.
void MergeIntoOriginal(TLogicalFont& f) {
  TLogicalFont& orig = *f.OrigFont;
  for (int32_t i = 0; i < f.UsedChars.Count(); ++i) {
    const int32_t width = f.UsedChars.GetValueAt(i);
    orig.UsedChars.Put(f.UsedChars.GetIndex(i), width);
  }
}

}  // namespace

int32_t TFontManager::PrepareForEmbedding() {
  for (const auto& [key, f] : Logicals)
    if (!f->IsPrimary() && f->UsedChars.Count() > 0) MergeIntoOriginal(*f);
  FPrepared.clear();
  int32_t n = 1, total = 0;
  for (const auto& [key, f] : Logicals) {
    if (!f->IsPrimary() || f->UsedChars.Count() == 0 || Unused(*f)) continue;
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

// The calling thread's managers: the one made current by a scope, and its own.
thread_local TFontManager* tCurrent = nullptr;
thread_local std::unique_ptr<TFontManager> tOwn;
thread_local uint64_t tOwnGeneration = 0;

// Vertical-writing faces, named with a leading at-sign, are never registered.
bool IsVertical(const TEnumLogFont& e) noexcept {
  return (!e.LogFont.FaceName.empty() && e.LogFont.FaceName[0] == u'@') ||
         (!e.FullName.empty() && e.FullName[0] == u'@');
}

std::shared_ptr<TFontRegistry> Filled(const TFontConfig& config) {
  auto registry = std::make_shared<TFontRegistry>();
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
  if (tCurrent) return *tCurrent;
  const uint64_t generation = gRegistryGeneration.load(std::memory_order_acquire);
  if (!tOwn || tOwnGeneration != generation || generation == 0) {
    std::shared_ptr<TFontRegistry> registry = FontRegistry();
    tOwnGeneration = gRegistryGeneration.load(std::memory_order_acquire);
    tOwn = std::make_unique<TFontManager>(std::move(registry));
  }
  return *tOwn;
}

TFontManagerScope::TFontManagerScope(TFontManager& manager) noexcept : FPrevious(tCurrent) { tCurrent = &manager; }

TFontManagerScope::~TFontManagerScope() { tCurrent = FPrevious; }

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

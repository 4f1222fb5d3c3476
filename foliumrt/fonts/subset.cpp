// Subset programs: a TrueType file holding only the glyphs a PDF font uses,
// with a Windows Unicode character map over the subset's characters and a
// 'post' table naming each glyph after the character it serves, so a viewer
// can go from a glyph name in the PDF encoding to the glyph.

#include <algorithm>

#include "fonts/glyph_names.h"
#include "fonts/truetype.h"

namespace folium {

namespace {

// Glyph indexes are 16-bit: no more than this many 'loca' entries can matter.
constexpr int64_t kMaxLocaEntries = 65536 + 1;

// Count bytes of s from pos; bytes outside s read as 0, as the reader does.
std::string BytesAt(const std::string& s, int64_t pos, int64_t count) {
  std::string out(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
  for (int64_t i = 0; i < count; ++i) {
    const int64_t p = pos + i;
    if (p >= 0 && p < static_cast<int64_t>(s.size())) out[static_cast<size_t>(i)] = s[static_cast<size_t>(p)];
  }
  return out;
}

// s from pos to its end (empty when pos is past it).
std::string Tail(const std::string& s, size_t pos) { return pos < s.size() ? s.substr(pos) : std::string(); }

uint16_t Word(const std::string& s, size_t pos) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[pos]) << 8) | static_cast<uint8_t>(s[pos + 1]));
}

bool IsComposite(const std::string& data) { return data.size() >= 2 && (static_cast<uint8_t>(data[0]) & 0x80); }

// Where the glyphIndex field of each component of a composite glyph lies. The
// walk stops at a component cut short by the end of the data.
std::vector<size_t> ComponentIndexPositions(const std::string& data) {
  std::vector<size_t> positions;
  if (!IsComposite(data)) return positions;
  size_t p = 10;  // numberOfContours and the bounding box
  for (;;) {
    if (data.size() < 4 || p > data.size() - 4) break;
    const uint16_t flags = Word(data, p);
    positions.push_back(p + 2);
    p += 4;
    p += (flags & 0x0001) ? 4 : 2;  // ARG_1_AND_2_ARE_WORDS
    if (flags & 0x0008)             // WE_HAVE_A_SCALE
      p += 2;
    else if (flags & 0x0040)  // WE_HAVE_AN_X_AND_Y_SCALE
      p += 4;
    else if (flags & 0x0080)  // WE_HAVE_A_TWO_BY_TWO
      p += 8;
    if (!(flags & 0x0020)) break;  // MORE_COMPONENTS
  }
  return positions;
}

// Largest power of two not above n (n >= 1), and its base-2 logarithm.
void PowerBelow(uint32_t n, uint32_t& power, uint32_t& log2) {
  power = 1;
  log2 = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log2;
  }
}

uint32_t Checksum(const std::string& table) {
  const auto* p = reinterpret_cast<const uint8_t*>(table.data());
  const size_t whole = table.size() / 4 * 4;
  uint32_t sum = 0;
  for (size_t i = 0; i < whole; i += 4)
    sum += (uint32_t{p[i]} << 24) | (uint32_t{p[i + 1]} << 16) | (uint32_t{p[i + 2]} << 8) | p[i + 3];
  // The last word padded with zeros.
  uint32_t last = 0;
  for (size_t k = 0; k < 4; ++k) last = (last << 8) | (whole + k < table.size() ? p[whole + k] : 0u);
  if (whole < table.size()) sum += last;
  return sum;
}

}  // namespace

void TTrueTypeReader::GenerateTtfSubset(TFontDataSource& Face, const THashInt& UnicodeMap,
                                        std::span<const int32_t> subset, std::string_view /*PostScript*/) {
  SetFontData(&Face);
  THashStr GlyphsMap;
  THashStr TtfPages;
  THashInt GlyphToUnicode;

  // The three tables without which there is no program.
  if (!OpenTtf("hhea")) return NewPageStream();
  SkipTtf(34);
  const int32_t OldNumHmtx = ReadTtfWord();
  if (!OpenTtf("head")) return NewPageStream();
  SkipTtf(50);
  int32_t LocaFormat = ReadTtfWord() == 0 ? 0 : 1;
  if (!OpenTtf("loca")) return NewPageStream();
  const int64_t entries = std::min<int64_t>(SizeTtf() / (LocaFormat == 0 ? 2 : 4), kMaxLocaEntries);
  std::vector<int64_t> GlyphOffsets(static_cast<size_t>(entries));
  // Every entry lies inside the table: read in place.
  const auto* loca = reinterpret_cast<const uint8_t*>(GetPageStream().DataString().data());
  for (size_t k = 0; k < GlyphOffsets.size(); ++k) {
    if (LocaFormat == 0) {
      const uint8_t* p = loca + 2 * k;
      GlyphOffsets[k] = int64_t{static_cast<uint16_t>((p[0] << 8) | p[1])} * 2;
    } else {
      const uint8_t* p = loca + 4 * k;
      const uint32_t v = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
      GlyphOffsets[k] = int64_t{static_cast<int32_t>(v)};
    }
  }

  // Glyph 0 stays glyph 0, the .notdef box that readers show for a code the
  // program lacks; then the glyphs of the characters.
  GlyphsMap.Put(0, "-");
  for (const int32_t c : subset) {
    const int32_t g = UnicodeMap.Get(c);
    if (g > 0 && GlyphToUnicode.Get(g) == 0) GlyphToUnicode.Put(g, c);
    if (g > 0 && g <= 0xFFFF) GlyphsMap.Put(g, "-");
  }

  // Read the glyphs and close over composite components. Every glyph is read
  // when it is first wanted, so cycles and self-references end by themselves.
  // Glyphs of a sound font never overlap, so together they hold no more than
  // 'glyf' itself; a 'loca' that lets many glyphs share one large range could
  // otherwise blow the program up, and glyphs past that budget read as empty.
  const int64_t glyfLength = std::max<int64_t>(Face.GetFontData(NameToKeySwap("glyf"), 0, nullptr, 0), 0);
  int64_t glyphBudget = 2 * glyfLength + 65536;
  auto readGlyph = [&](int32_t g) -> std::string {
    if (g + 1 >= static_cast<int64_t>(GlyphOffsets.size())) return {};
    const int64_t offset = GlyphOffsets[static_cast<size_t>(g)];
    const int64_t size = GlyphOffsets[static_cast<size_t>(g) + 1] - offset;
    if (offset < 0 || offset > INT32_MAX || size <= 0 || size > glyphBudget) return {};
    std::string data = ReadTtfGlyf(static_cast<int32_t>(offset), static_cast<int32_t>(size));
    glyphBudget -= static_cast<int64_t>(data.size());
    return data;
  };
  std::vector<int32_t> pending;
  for (int32_t r = 0; r < GlyphsMap.Count(); ++r) pending.push_back(GlyphsMap.GetIndex(r));
  while (!pending.empty()) {
    const int32_t g = pending.back();
    pending.pop_back();
    if (GlyphsMap.Get(g) != "-") continue;
    std::string data = readGlyph(g);
    for (const size_t at : ComponentIndexPositions(data)) {
      const int32_t component = Word(data, at);
      if (GlyphsMap.Get(component).empty()) {
        GlyphsMap.Put(component, "-");
        pending.push_back(component);
      }
    }
    GlyphsMap.Put(g, std::move(data));
  }
  const int32_t count = GlyphsMap.Count();

  // Composite glyphs refer to their components by the new numbers.
  for (int32_t i = 0; i < count; ++i) {
    if (!IsComposite(GlyphsMap.GetValueAt(i))) continue;
    std::string data = GlyphsMap.GetValueAt(i);
    const auto positions = ComponentIndexPositions(data);
    for (const size_t at : positions) {
      const int32_t renumbered = GlyphsMap.IndexOfIndex(Word(data, at));
      if (renumbered < 0) continue;
      data[at] = static_cast<char>(renumbered >> 8);
      data[at + 1] = static_cast<char>(renumbered);
    }
    GlyphsMap.Put(GlyphsMap.GetIndex(i), data);
  }

  // 'glyf': glyphs in new order, each starting at an even offset.
  std::vector<int64_t> newOffsets(static_cast<size_t>(count) + 1);
  NewPageStream();
  for (int32_t i = 0; i < count; ++i) {
    newOffsets[static_cast<size_t>(i)] = PosTtf();
    WriteTtfString(GlyphsMap.GetValueAt(i));
    if (PosTtf() % 2 != 0) WriteTtfString(std::string(1, '\0'));
  }
  newOffsets[static_cast<size_t>(count)] = PosTtf();
  TtfPages.Put(static_cast<int32_t>(NameToKeySwap("glyf")), GetPageStream().DataString());

  // 'loca': short offsets (halved) while they fit in 16 bits.
  LocaFormat = SizeTtf() >= 0x20000 ? 1 : 0;
  NewPageStream();
  for (const int64_t offset : newOffsets) {
    if (LocaFormat == 1)
      WriteTtfDWord(static_cast<uint32_t>(offset));
    else
      WriteTtfWord(static_cast<uint16_t>(offset / 2));
  }
  TtfPages.Put(static_cast<int32_t>(NameToKeySwap("loca")), GetPageStream().DataString());

  // 'cmap': one Windows Unicode format 4 subtable; one segment per run of
  // consecutive codes, each reading its glyphs from glyphIdArray. When there
  // are characters beyond the Basic Multilingual Plane (they sort last), a
  // second, format 12, subtable maps all characters, one group each.
  const auto N = static_cast<int32_t>(std::lower_bound(subset.begin(), subset.end(), 0x10000) - subset.begin());
  const std::span<const int32_t> beyond = subset.subspan(static_cast<size_t>(N));
  std::vector<int32_t> runStarts;  // positions in subset where a run begins
  for (int32_t r = 0; r < N; ++r)
    if (r == 0 || subset[static_cast<size_t>(r)] != subset[static_cast<size_t>(r) - 1] + 1) runStarts.push_back(r);
  const auto SubRanges = static_cast<int32_t>(runStarts.size()) + 1;
  uint32_t q = 0, qLog = 0;
  PowerBelow(static_cast<uint32_t>(SubRanges), q, qLog);
  const int32_t format4Length = 16 + 8 * SubRanges + 2 * N;
  NewPageStream();
  WriteTtfWord(0);
  WriteTtfWord(beyond.empty() ? 1 : 2);
  WriteTtfWord(3);
  WriteTtfWord(1);
  WriteTtfDWord(beyond.empty() ? 12 : 20);
  if (!beyond.empty()) {
    WriteTtfWord(3);
    WriteTtfWord(10);
    WriteTtfDWord(static_cast<uint32_t>(20 + format4Length));
  }
  WriteTtfWord(4);
  WriteTtfWord(static_cast<uint16_t>(format4Length));
  WriteTtfWord(0);
  WriteTtfWord(static_cast<uint16_t>(2 * SubRanges));
  WriteTtfWord(static_cast<uint16_t>(2 * q));
  WriteTtfWord(static_cast<uint16_t>(qLog));
  WriteTtfWord(static_cast<uint16_t>(2 * SubRanges - 2 * static_cast<int32_t>(q)));
  const auto runs = static_cast<int32_t>(runStarts.size());
  auto runEnd = [&](int32_t k) { return k + 1 < runs ? runStarts[static_cast<size_t>(k) + 1] - 1 : N - 1; };
  for (int32_t k = 0; k < runs; ++k) WriteTtfWord(static_cast<uint16_t>(subset[static_cast<size_t>(runEnd(k))]));
  WriteTtfWord(0xFFFF);
  WriteTtfWord(0);
  for (int32_t k = 0; k < runs; ++k)
    WriteTtfWord(static_cast<uint16_t>(subset[static_cast<size_t>(runStarts[static_cast<size_t>(k)])]));
  WriteTtfWord(0xFFFF);
  for (int32_t k = 0; k < runs; ++k) WriteTtfWord(0);
  WriteTtfWord(1);
  for (int32_t k = 0; k < runs; ++k)
    WriteTtfWord(static_cast<uint16_t>(2 * (runStarts[static_cast<size_t>(k)] + SubRanges - k)));
  WriteTtfWord(0);
  for (const int32_t c : subset.first(static_cast<size_t>(N))) {
    const int32_t index = GlyphsMap.IndexOfIndex(UnicodeMap.Get(c));
    WriteTtfWord(index < 0 ? 0xFFFF : static_cast<uint16_t>(index));
  }
  if (!beyond.empty()) {
    // Readers take this subtable in place of the other: it maps every character.
    WriteTtfWord(12);
    WriteTtfWord(0);
    WriteTtfDWord(static_cast<uint32_t>(16 + 12 * subset.size()));
    WriteTtfDWord(0);
    WriteTtfDWord(static_cast<uint32_t>(subset.size()));
    for (const int32_t c : subset) {
      const int32_t index = GlyphsMap.IndexOfIndex(UnicodeMap.Get(c));
      WriteTtfDWord(static_cast<uint32_t>(c));
      WriteTtfDWord(static_cast<uint32_t>(c));
      WriteTtfDWord(static_cast<uint32_t>(std::max(index, 0)));
    }
  }
  TtfPages.Put(static_cast<int32_t>(NameToKeySwap("cmap")), GetPageStream().DataString());

  // 'maxp': the new glyph count.
  if (OpenTtf("maxp")) {
    const std::string maxp = GetPageStream().DataString();
    NewPageStream(BytesAt(maxp, 0, 4));
    SeekTtf(4);
    WriteTtfWord(static_cast<uint16_t>(count));
    WriteTtfString(Tail(maxp, 6));
    TtfPages.Put(static_cast<int32_t>(NameToKeySwap("maxp")), GetPageStream().DataString());
  }

  // 'head': the new offset format; the checksum adjustment stays the face's.
  if (OpenTtf("head")) {
    const std::string head = GetPageStream().DataString();
    NewPageStream(BytesAt(head, 0, 50));
    SeekTtf(50);
    WriteTtfWord(static_cast<uint16_t>(LocaFormat));
    WriteTtfString(Tail(head, 52));
    TtfPages.Put(static_cast<int32_t>(NameToKeySwap("head")), GetPageStream().DataString());
  }

  // 'hmtx': full metrics while the kept glyphs have their own advance; after
  // that the face's last advance once, then left side bearings only. Kept
  // glyphs come in ascending old order, so this is a valid table.
  int32_t NewNumHmtx = 0;
  if (OpenTtf("hmtx")) {
    const std::string H = GetPageStream().DataString();
    NewPageStream();
    bool first = true;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t g = GlyphsMap.GetIndex(i);
      if (g < OldNumHmtx) {
        WriteTtfString(BytesAt(H, 4 * g, 4));
        ++NewNumHmtx;
      } else {
        if (first) {
          WriteTtfString(BytesAt(H, 4 * (int64_t{OldNumHmtx} - 1), 2));
          ++NewNumHmtx;
          first = false;
        }
        WriteTtfString(BytesAt(H, 2 * int64_t{OldNumHmtx} + 2 * g, 2));
      }
    }
    TtfPages.Put(static_cast<int32_t>(NameToKeySwap("hmtx")), GetPageStream().DataString());
  }

  // 'hhea': the new number of full metrics.
  if (OpenTtf("hhea")) {
    const std::string hhea = GetPageStream().DataString();
    NewPageStream(BytesAt(hhea, 0, 34));
    SeekTtf(34);
    WriteTtfWord(static_cast<uint16_t>(NewNumHmtx));
    WriteTtfString(Tail(hhea, 36));
    TtfPages.Put(static_cast<int32_t>(NameToKeySwap("hhea")), GetPageStream().DataString());
  }

  // 'name': fixed strings; the PDF names the font, not this table.
  NewPageStream();
  WriteTtfWord(0);
  WriteTtfWord(5);
  WriteTtfWord(66);
  const uint16_t records[5][3] = {{1, 8, 22}, {2, 14, 30}, {3, 8, 22}, {4, 8, 22}, {6, 8, 22}};
  for (const auto& rec : records) {
    WriteTtfWord(3);
    WriteTtfWord(0);
    WriteTtfWord(0x0409);
    for (const uint16_t v : rec) WriteTtfWord(v);
  }
  WriteTtfString("TestRegularVersion 1.0");
  WriteTtfUnicode("TestRegularVersion 1.0");
  TtfPages.Put(static_cast<int32_t>(NameToKeySwap("name")), GetPageStream().DataString());

  // 'post' version 2: standard names by index, the others spelled out.
  NewPageStream();
  WriteTtfDWord(0x00020000);
  WriteTtfDWord(0);
  WriteTtfWord(0);
  WriteTtfWord(0);
  for (int k = 0; k < 5; ++k) WriteTtfDWord(0);
  WriteTtfWord(static_cast<uint16_t>(count));
  std::string names;
  int32_t next = 258;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t u = GlyphToUnicode.Get(GlyphsMap.GetIndex(i));
    int32_t index = 0;
    if (u != 0) {
      index = StandardPostScriptIndex(u);
      if (index == 0) {
        index = next++;
        const std::string name = GlyphPostScriptName(u).substr(0, 255);
        names += static_cast<char>(name.size());
        names += name;
      }
    }
    WriteTtfWord(static_cast<uint16_t>(index));
  }
  WriteTtfString(names);
  TtfPages.Put(static_cast<int32_t>(NameToKeySwap("post")), GetPageStream().DataString());

  // Instructions shared by all glyphs, unchanged.
  for (const char* tag : {"cvt ", "fpgm", "prep"})
    if (OpenTtf(tag)) TtfPages.Put(static_cast<int32_t>(NameToKeySwap(tag)), GetPageStream().DataString());

  // The file: offset table, directory in tag order, tables padded to 4 bytes.
  const auto T = static_cast<uint32_t>(TtfPages.Count());
  uint32_t p = 0, pLog = 0;
  PowerBelow(T, p, pLog);
  NewPageStream();
  WriteTtfDWord(0x00010000);
  WriteTtfWord(static_cast<uint16_t>(T));
  WriteTtfWord(static_cast<uint16_t>(16 * p));
  WriteTtfWord(static_cast<uint16_t>(pLog));
  WriteTtfWord(static_cast<uint16_t>(16 * (T - p)));
  uint32_t offset = 12 + 16 * T;
  for (int32_t i = 0; i < TtfPages.Count(); ++i) {
    const std::string& table = TtfPages.GetValueAt(i);
    WriteTtfDWord(static_cast<uint32_t>(TtfPages.GetIndex(i)));
    WriteTtfDWord(Checksum(table));
    WriteTtfDWord(offset);
    WriteTtfDWord(static_cast<uint32_t>(table.size()));
    offset += static_cast<uint32_t>((table.size() + 3) & ~size_t{3});
  }
  for (int32_t i = 0; i < TtfPages.Count(); ++i) {
    const std::string& table = TtfPages.GetValueAt(i);
    WriteTtfString(table);
    WriteTtfString(std::string((4 - table.size() % 4) % 4, '\0'));
  }
  SeekTtf(0);
}

void TTrueTypeReader::GetPostScriptNames(TFontDataSource& Face, const THashInt& UnicodeMap,
                                         std::span<const int32_t> subset, std::vector<std::string>& Post) {
  SetFontData(&Face);
  if (!OpenTtf("post")) NewPageStream();  // no table: no names
  SeekTtf(32);
  const int32_t numGlyphs = ReadTtfWord();

  THashInt nameIndex;  // glyph -> its name index in the table
  THashStr custom;     // wanted name index above 257 -> the name
  for (const int32_t c : subset) {
    const int32_t g = UnicodeMap.Get(c);
    if (g >= 0 && g < numGlyphs) {
      SeekTtf(34 + 2 * g);
      const int32_t j = ReadTtfWord();
      nameIndex.Put(g, j);
      if (j > 257) custom.Put(j, "");
    }
  }
  // The custom names follow the index array, index 258 first.
  SeekTtf(34 + 2 * numGlyphs);
  int32_t k = 258;
  for (int32_t i = 0; i < custom.Count(); ++i) {
    const int32_t j = custom.GetIndex(i);
    for (; k < j; ++k) ReadTtfShortString();
    custom.Put(j, ReadTtfShortString());
    ++k;
  }

  Post.clear();
  for (const int32_t c : subset) {
    const int32_t j = nameIndex.Get(UnicodeMap.Get(c));
    if (j <= 2)
      Post.emplace_back();
    else if (j > 257)
      Post.push_back(custom.Get(j));
    else
      Post.push_back(StandardPostScriptName(j));
  }
}

}  // namespace folium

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

// Builds one subset program, table by table, in the reader's buffer: every
// step that makes a table writes it into a fresh buffer and keeps a copy
// under its tag; the last step writes the whole file there.
class TSubsetBuilder {
 public:
  // A symbolic program's character map is a Windows symbol one, over the
  // codes 0xF000 + c that a symbolic PDF font finds code c's glyph by.
  TSubsetBuilder(TTrueTypeReader& reader, TFontDataSource& face, const THashInt& unicodeMap,
                 std::span<const int32_t> subset, bool symbolic)
      : FReader(reader), FFace(face), FUnicodeMap(unicodeMap), FSubset(subset), FSymbolic(symbolic) {}

  // The face's number of full metrics, 'loca' format and glyph offsets;
  // false when one of the three tables without which there is no program
  // is missing.
  bool ReadFaceLayout();
  // Glyph 0 and the glyphs of the characters, and the character each glyph
  // is named after.
  void PlanGlyphs();
  // Reads the planned glyphs and the components of composite ones.
  void CloseOverComposites();
  // Composite glyphs refer to their components by the new numbers.
  void RenumberComponents();
  // 'glyf', and the 'loca' format its size needs; returns the new offsets.
  std::vector<int64_t> BuildGlyf();
  void BuildLoca(const std::vector<int64_t>& offsets);
  void BuildCmap();
  void BuildMaxp();
  void BuildHead();
  void BuildHmtx();
  void BuildHhea();
  void BuildName();
  void BuildPost();
  void CopyInstructions();
  // The file: offset table, directory in tag order, tables padded to 4 bytes.
  void AssembleFont();

 private:
  // Keeps the buffer's content as the table with that tag.
  void Keep(std::string_view tag);
  // Glyph g's data from 'glyf', empty for a glyph without outline or beyond
  // what the budget leaves.
  std::string ReadGlyph(int32_t g, int64_t& budget);

  TTrueTypeReader& FReader;
  TFontDataSource& FFace;
  const THashInt& FUnicodeMap;
  std::span<const int32_t> FSubset;
  bool FSymbolic = false;
  int32_t FOldNumHmtx = 0;
  int32_t FNewNumHmtx = 0;
  int32_t FLocaFormat = 0;             // the face's, then the subset's
  std::vector<int64_t> FGlyphOffsets;  // the face's 'loca'
  // Kept glyphs by the face's number, with their data ("-" until read); a
  // glyph's position here is its new number.
  THashStr FGlyphs;
  THashInt FGlyphToUnicode;  // kept glyph -> the first character it serves
  THashStr FTables;          // tag -> table
};

void TSubsetBuilder::Keep(std::string_view tag) {
  FTables.Put(static_cast<int32_t>(NameToKeySwap(tag)), FReader.GetPageStream().DataString());
}

bool TSubsetBuilder::ReadFaceLayout() {
  if (!FReader.OpenTtf("hhea")) return false;
  FReader.SkipTtf(34);
  FOldNumHmtx = FReader.ReadTtfWord();
  if (!FReader.OpenTtf("head")) return false;
  FReader.SkipTtf(50);
  FLocaFormat = FReader.ReadTtfWord() == 0 ? 0 : 1;
  if (!FReader.OpenTtf("loca")) return false;
  const int64_t entries = std::min<int64_t>(FReader.SizeTtf() / (FLocaFormat == 0 ? 2 : 4), kMaxLocaEntries);
  FGlyphOffsets.resize(static_cast<size_t>(entries));
  // Every entry lies inside the table: read in place.
  const auto* loca = reinterpret_cast<const uint8_t*>(FReader.GetPageStream().DataString().data());
  for (size_t k = 0; k < FGlyphOffsets.size(); ++k) {
    if (FLocaFormat == 0) {
      const uint8_t* p = loca + 2 * k;
      FGlyphOffsets[k] = int64_t{static_cast<uint16_t>((p[0] << 8) | p[1])} * 2;
    } else {
      const uint8_t* p = loca + 4 * k;
      const uint32_t v = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
      FGlyphOffsets[k] = int64_t{static_cast<int32_t>(v)};
    }
  }
  return true;
}

void TSubsetBuilder::PlanGlyphs() {
  // Glyph 0 stays glyph 0, the .notdef box that readers show for a code the
  // program lacks; then the glyphs of the characters.
  FGlyphs.Put(0, "-");
  for (const int32_t c : FSubset) {
    const int32_t g = FUnicodeMap.Get(c);
    if (g > 0 && FGlyphToUnicode.Get(g) == 0) FGlyphToUnicode.Put(g, c);
    if (g > 0 && g <= 0xFFFF) FGlyphs.Put(g, "-");
  }
}

std::string TSubsetBuilder::ReadGlyph(int32_t g, int64_t& budget) {
  if (g + 1 >= static_cast<int64_t>(FGlyphOffsets.size())) return {};
  const int64_t offset = FGlyphOffsets[static_cast<size_t>(g)];
  const int64_t size = FGlyphOffsets[static_cast<size_t>(g) + 1] - offset;
  if (offset < 0 || offset > INT32_MAX || size <= 0 || size > budget) return {};
  std::string data = FReader.ReadTtfGlyf(static_cast<int32_t>(offset), static_cast<int32_t>(size));
  budget -= static_cast<int64_t>(data.size());
  return data;
}

void TSubsetBuilder::CloseOverComposites() {
  // Every glyph is read when it is first wanted, so cycles and
  // self-references end by themselves. Glyphs of a sound font never overlap,
  // so together they hold no more than 'glyf' itself; a 'loca' that lets many
  // glyphs share one large range could otherwise blow the program up, and
  // glyphs past that budget read as empty.
  const int64_t glyfLength = std::max<int64_t>(FFace.GetFontData(NameToKeySwap("glyf"), 0, nullptr, 0), 0);
  int64_t budget = 2 * glyfLength + 65536;
  std::vector<int32_t> pending;
  for (int32_t r = 0; r < FGlyphs.Count(); ++r) pending.push_back(FGlyphs.GetIndex(r));
  while (!pending.empty()) {
    const int32_t g = pending.back();
    pending.pop_back();
    if (FGlyphs.Get(g) != "-") continue;
    std::string data = ReadGlyph(g, budget);
    for (const size_t at : ComponentIndexPositions(data)) {
      const int32_t component = Word(data, at);
      if (FGlyphs.Get(component).empty()) {
        FGlyphs.Put(component, "-");
        pending.push_back(component);
      }
    }
    FGlyphs.Put(g, std::move(data));
  }
}

void TSubsetBuilder::RenumberComponents() {
  for (int32_t i = 0; i < FGlyphs.Count(); ++i) {
    if (!IsComposite(FGlyphs.GetValueAt(i))) continue;
    std::string data = FGlyphs.GetValueAt(i);
    const auto positions = ComponentIndexPositions(data);
    for (const size_t at : positions) {
      const int32_t renumbered = FGlyphs.IndexOfIndex(Word(data, at));
      if (renumbered < 0) continue;
      data[at] = static_cast<char>(renumbered >> 8);
      data[at + 1] = static_cast<char>(renumbered);
    }
    FGlyphs.Put(FGlyphs.GetIndex(i), data);
  }
}

std::vector<int64_t> TSubsetBuilder::BuildGlyf() {
  // Glyphs in new order, each starting at an even offset.
  const int32_t count = FGlyphs.Count();
  std::vector<int64_t> offsets(static_cast<size_t>(count) + 1);
  FReader.NewPageStream();
  for (int32_t i = 0; i < count; ++i) {
    offsets[static_cast<size_t>(i)] = FReader.PosTtf();
    FReader.WriteTtfString(FGlyphs.GetValueAt(i));
    if (FReader.PosTtf() % 2 != 0) FReader.WriteTtfString(std::string(1, '\0'));
  }
  offsets[static_cast<size_t>(count)] = FReader.PosTtf();
  Keep("glyf");
  // Short offsets (halved) while they fit in 16 bits.
  FLocaFormat = FReader.SizeTtf() >= 0x20000 ? 1 : 0;
  return offsets;
}

void TSubsetBuilder::BuildLoca(const std::vector<int64_t>& offsets) {
  FReader.NewPageStream();
  for (const int64_t offset : offsets) {
    if (FLocaFormat == 1)
      FReader.WriteTtfDWord(static_cast<uint32_t>(offset));
    else
      FReader.WriteTtfWord(static_cast<uint16_t>(offset / 2));
  }
  Keep("loca");
}

void TSubsetBuilder::BuildCmap() {
  // One Windows Unicode format 4 subtable; one segment per run of
  // consecutive codes, each reading its glyphs from glyphIdArray. When there
  // are characters beyond the Basic Multilingual Plane (they sort last), a
  // second, format 12, subtable maps all characters, one group each.
  const std::span<const int32_t> subset = FSubset;
  const auto N = static_cast<int32_t>(std::lower_bound(subset.begin(), subset.end(), 0x10000) - subset.begin());
  const std::span<const int32_t> beyond = subset.subspan(static_cast<size_t>(N));
  std::vector<int32_t> runStarts;  // positions in subset where a run begins
  for (int32_t r = 0; r < N; ++r)
    if (r == 0 || subset[static_cast<size_t>(r)] != subset[static_cast<size_t>(r) - 1] + 1) runStarts.push_back(r);
  const auto SubRanges = static_cast<int32_t>(runStarts.size()) + 1;
  uint32_t q = 0, qLog = 0;
  PowerBelow(static_cast<uint32_t>(SubRanges), q, qLog);
  const int32_t format4Length = 16 + 8 * SubRanges + 2 * N;
  FReader.NewPageStream();
  FReader.WriteTtfWord(0);
  FReader.WriteTtfWord(beyond.empty() ? 1 : 2);
  FReader.WriteTtfWord(3);
  FReader.WriteTtfWord(FSymbolic ? 0 : 1);
  FReader.WriteTtfDWord(beyond.empty() ? 12 : 20);
  if (!beyond.empty()) {
    FReader.WriteTtfWord(3);
    FReader.WriteTtfWord(10);
    FReader.WriteTtfDWord(static_cast<uint32_t>(20 + format4Length));
  }
  FReader.WriteTtfWord(4);
  FReader.WriteTtfWord(static_cast<uint16_t>(format4Length));
  FReader.WriteTtfWord(0);
  FReader.WriteTtfWord(static_cast<uint16_t>(2 * SubRanges));
  FReader.WriteTtfWord(static_cast<uint16_t>(2 * q));
  FReader.WriteTtfWord(static_cast<uint16_t>(qLog));
  FReader.WriteTtfWord(static_cast<uint16_t>(2 * SubRanges - 2 * static_cast<int32_t>(q)));
  const auto runs = static_cast<int32_t>(runStarts.size());
  auto runEnd = [&](int32_t k) { return k + 1 < runs ? runStarts[static_cast<size_t>(k) + 1] - 1 : N - 1; };
  for (int32_t k = 0; k < runs; ++k)
    FReader.WriteTtfWord(static_cast<uint16_t>(subset[static_cast<size_t>(runEnd(k))]));
  FReader.WriteTtfWord(0xFFFF);
  FReader.WriteTtfWord(0);
  for (int32_t k = 0; k < runs; ++k)
    FReader.WriteTtfWord(static_cast<uint16_t>(subset[static_cast<size_t>(runStarts[static_cast<size_t>(k)])]));
  FReader.WriteTtfWord(0xFFFF);
  for (int32_t k = 0; k < runs; ++k) FReader.WriteTtfWord(0);
  FReader.WriteTtfWord(1);
  for (int32_t k = 0; k < runs; ++k)
    FReader.WriteTtfWord(static_cast<uint16_t>(2 * (runStarts[static_cast<size_t>(k)] + SubRanges - k)));
  FReader.WriteTtfWord(0);
  for (const int32_t c : subset.first(static_cast<size_t>(N))) {
    const int32_t index = FGlyphs.IndexOfIndex(FUnicodeMap.Get(c));
    FReader.WriteTtfWord(index < 0 ? 0xFFFF : static_cast<uint16_t>(index));
  }
  if (!beyond.empty()) {
    // Readers take this subtable in place of the other: it maps every character.
    FReader.WriteTtfWord(12);
    FReader.WriteTtfWord(0);
    FReader.WriteTtfDWord(static_cast<uint32_t>(16 + 12 * subset.size()));
    FReader.WriteTtfDWord(0);
    FReader.WriteTtfDWord(static_cast<uint32_t>(subset.size()));
    for (const int32_t c : subset) {
      const int32_t index = FGlyphs.IndexOfIndex(FUnicodeMap.Get(c));
      FReader.WriteTtfDWord(static_cast<uint32_t>(c));
      FReader.WriteTtfDWord(static_cast<uint32_t>(c));
      FReader.WriteTtfDWord(static_cast<uint32_t>(std::max(index, 0)));
    }
  }
  Keep("cmap");
}

void TSubsetBuilder::BuildMaxp() {
  // The new glyph count.
  if (!FReader.OpenTtf("maxp")) return;
  const std::string maxp = FReader.GetPageStream().DataString();
  FReader.NewPageStream(BytesAt(maxp, 0, 4));
  FReader.SeekTtf(4);
  FReader.WriteTtfWord(static_cast<uint16_t>(FGlyphs.Count()));
  FReader.WriteTtfString(Tail(maxp, 6));
  Keep("maxp");
}

void TSubsetBuilder::BuildHead() {
  // The new offset format; the checksum adjustment stays the face's.
  if (!FReader.OpenTtf("head")) return;
  const std::string head = FReader.GetPageStream().DataString();
  FReader.NewPageStream(BytesAt(head, 0, 50));
  FReader.SeekTtf(50);
  FReader.WriteTtfWord(static_cast<uint16_t>(FLocaFormat));
  FReader.WriteTtfString(Tail(head, 52));
  Keep("head");
}

void TSubsetBuilder::BuildHmtx() {
  // Full metrics while the kept glyphs have their own advance; after that
  // the face's last advance once, then left side bearings only. Kept glyphs
  // come in ascending old order, so this is a valid table.
  if (!FReader.OpenTtf("hmtx")) return;
  const std::string H = FReader.GetPageStream().DataString();
  FReader.NewPageStream();
  bool first = true;
  for (int32_t i = 0; i < FGlyphs.Count(); ++i) {
    const int64_t g = FGlyphs.GetIndex(i);
    if (g < FOldNumHmtx) {
      FReader.WriteTtfString(BytesAt(H, 4 * g, 4));
      ++FNewNumHmtx;
    } else {
      if (first) {
        FReader.WriteTtfString(BytesAt(H, 4 * (int64_t{FOldNumHmtx} - 1), 2));
        ++FNewNumHmtx;
        first = false;
      }
      FReader.WriteTtfString(BytesAt(H, 2 * int64_t{FOldNumHmtx} + 2 * g, 2));
    }
  }
  Keep("hmtx");
}

void TSubsetBuilder::BuildHhea() {
  // The new number of full metrics.
  if (!FReader.OpenTtf("hhea")) return;
  const std::string hhea = FReader.GetPageStream().DataString();
  FReader.NewPageStream(BytesAt(hhea, 0, 34));
  FReader.SeekTtf(34);
  FReader.WriteTtfWord(static_cast<uint16_t>(FNewNumHmtx));
  FReader.WriteTtfString(Tail(hhea, 36));
  Keep("hhea");
}

void TSubsetBuilder::BuildName() {
  // Fixed strings; the PDF names the font, not this table.
  FReader.NewPageStream();
  FReader.WriteTtfWord(0);
  FReader.WriteTtfWord(5);
  FReader.WriteTtfWord(66);
  const uint16_t records[5][3] = {{1, 8, 22}, {2, 14, 30}, {3, 8, 22}, {4, 8, 22}, {6, 8, 22}};
  for (const auto& rec : records) {
    FReader.WriteTtfWord(3);
    FReader.WriteTtfWord(0);
    FReader.WriteTtfWord(0x0409);
    for (const uint16_t v : rec) FReader.WriteTtfWord(v);
  }
  FReader.WriteTtfString("TestRegularVersion 1.0");
  FReader.WriteTtfUnicode("TestRegularVersion 1.0");
  Keep("name");
}

void TSubsetBuilder::BuildPost() {
  // Version 2: standard names by index, the others spelled out.
  FReader.NewPageStream();
  FReader.WriteTtfDWord(0x00020000);
  FReader.WriteTtfDWord(0);
  FReader.WriteTtfWord(0);
  FReader.WriteTtfWord(0);
  for (int k = 0; k < 5; ++k) FReader.WriteTtfDWord(0);
  const int32_t count = FGlyphs.Count();
  FReader.WriteTtfWord(static_cast<uint16_t>(count));
  std::string names;
  int32_t next = 258;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t u = FGlyphToUnicode.Get(FGlyphs.GetIndex(i));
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
    FReader.WriteTtfWord(static_cast<uint16_t>(index));
  }
  FReader.WriteTtfString(names);
  Keep("post");
}

void TSubsetBuilder::CopyInstructions() {
  // Instructions shared by all glyphs, unchanged.
  for (const char* tag : {"cvt ", "fpgm", "prep"})
    if (FReader.OpenTtf(tag)) Keep(tag);
}

void TSubsetBuilder::AssembleFont() {
  const auto T = static_cast<uint32_t>(FTables.Count());
  uint32_t p = 0, pLog = 0;
  PowerBelow(T, p, pLog);
  FReader.NewPageStream();
  FReader.WriteTtfDWord(0x00010000);
  FReader.WriteTtfWord(static_cast<uint16_t>(T));
  FReader.WriteTtfWord(static_cast<uint16_t>(16 * p));
  FReader.WriteTtfWord(static_cast<uint16_t>(pLog));
  FReader.WriteTtfWord(static_cast<uint16_t>(16 * (T - p)));
  uint32_t offset = 12 + 16 * T;
  for (int32_t i = 0; i < FTables.Count(); ++i) {
    const std::string& table = FTables.GetValueAt(i);
    FReader.WriteTtfDWord(static_cast<uint32_t>(FTables.GetIndex(i)));
    FReader.WriteTtfDWord(Checksum(table));
    FReader.WriteTtfDWord(offset);
    FReader.WriteTtfDWord(static_cast<uint32_t>(table.size()));
    offset += static_cast<uint32_t>((table.size() + 3) & ~size_t{3});
  }
  for (int32_t i = 0; i < FTables.Count(); ++i) {
    const std::string& table = FTables.GetValueAt(i);
    FReader.WriteTtfString(table);
    FReader.WriteTtfString(std::string((4 - table.size() % 4) % 4, '\0'));
  }
  FReader.SeekTtf(0);
}

}  // namespace

void TTrueTypeReader::GenerateTtfSubset(TFontDataSource& Face, const THashInt& UnicodeMap,
                                        std::span<const int32_t> subset, std::string_view /*PostScript*/,
                                        bool symbolic) {
  SetFontData(&Face);
  TSubsetBuilder builder(*this, Face, UnicodeMap, subset, symbolic);
  if (!builder.ReadFaceLayout()) return NewPageStream();
  builder.PlanGlyphs();
  builder.CloseOverComposites();
  builder.RenumberComponents();
  const std::vector<int64_t> offsets = builder.BuildGlyf();
  builder.BuildLoca(offsets);
  builder.BuildCmap();
  builder.BuildMaxp();
  builder.BuildHead();
  builder.BuildHmtx();
  builder.BuildHhea();
  builder.BuildName();
  builder.BuildPost();
  builder.CopyInstructions();
  builder.AssembleFont();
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

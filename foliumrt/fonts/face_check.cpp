/*
 * Walks a font file from its table directory down to the single glyph records and stops at the
 * first defect. CheckDirectory must run first, since it sets the file size, the outline kind and
 * the tag list that the later steps rely on. Run then takes the glyph count from 'maxp', which
 * bounds the metrics, the 'loca' entries and the component references. A defect travels as a
 * thrown TProblem or as the byte reader's EFormatError; FaceProblem turns both into text, and
 * CheckFace turns that text into an exception naming the file.
 */
#include "fonts/face_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include <folium/core/exception.h>

#include "core/byte_reader.h"

namespace folium {
namespace {

// Gives the tag's four bytes from the highest down, with "?" for each one outside printable ASCII,
// so a damaged directory cannot put control characters into the message.
std::string TagText(uint32_t tag) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((tag >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

// The first problem found, thrown from deep inside the check.
struct TProblem {
  std::string Text;
};

// Holds the state of one check. FFace is a reference, so the data source must outlive the checker.
class TFaceChecker {
 public:
  TFaceChecker(TFontDataSource& face, int32_t faceIndex) : FFace(face), FFaceIndex(faceIndex) {}

  void Run() {
    CheckDirectory();
    for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp"}) Require(tag);
    const std::string head = Table("head");
    TByteReader h(head);
    // Each table's length is tested before its fields are read, so a short table gets its own
    // message rather than the reader's.
    if (head.size() < 54) Fail("its 'head' table is cut short");
    if (h.U32BEAt(12) != 0x5F0F3CF5u) Fail("its 'head' table has no valid magic number");
    const uint16_t unitsPerEm = h.U16BEAt(18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) Fail("its units per em are out of range");
    const uint16_t locaFormat = h.U16BEAt(50);

    const std::string maxp = Table("maxp");
    if (maxp.size() < 6) Fail("its 'maxp' table is cut short");
    const uint32_t numGlyphs = TByteReader(maxp).U16BEAt(4);
    if (numGlyphs == 0) Fail("it has no glyphs");

    const std::string hhea = Table("hhea");
    if (hhea.size() < 36) Fail("its 'hhea' table is cut short");
    const uint32_t numHMetrics = TByteReader(hhea).U16BEAt(34);
    if (numHMetrics == 0 || numHMetrics > numGlyphs) Fail("its 'hhea' table gives a wrong number of metrics");
    // Each full metric takes four bytes. A negative Length, the sign of a failed query, also fails
    // here.
    if (Length("hmtx") < 4 * numHMetrics) Fail("its 'hmtx' table is cut short");

    // CFF outlines need neither 'loca' nor 'glyf', so the check ends here for them, without
    // parsing the glyphs.
    if (FCff) {
      if (!Has("CFF ") && !Has("CFF2")) Fail("it has neither 'glyf' nor 'CFF ' outlines");
      return;
    }
    Require("loca");
    Require("glyf");
    if (locaFormat > 1) Fail("its 'head' table gives an unknown 'loca' format");
    CheckGlyphs(locaFormat, numGlyphs);
  }

 private:
  // Stops the check; FaceProblem answers the problem.
  [[noreturn]] static void Fail(const std::string& problem) { throw TProblem{problem}; }

  // Looks only at the tags CheckDirectory collected. Tags have four characters, so the space in
  // "CFF " counts.
  bool Has(const char* tag) const {
    for (const auto& t : FTables)
      if (t == MakeTag(tag)) return true;
    return false;
  }
  void Require(const char* tag) const {
    if (!Has(tag)) Fail(std::string("it lacks the '") + tag + "' table");
  }
  int64_t Length(const char* tag) const { return FFace.GetFontData(MakeTag(tag), 0, nullptr, 0); }
  std::string Table(const char* tag) const {
    const int64_t n = Length(tag);
    std::string data(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
    // An empty table is returned without a read; a read that gives fewer bytes than announced
    // counts as a failure.
    if (n < 0 || (n > 0 && FFace.GetFontData(MakeTag(tag), 0, data.data(), static_cast<uint32_t>(n)) != n))
      Fail(std::string("its '") + tag + "' table cannot be read");
    return data;
  }
  // Reads from the whole file (tag 0). The sum is taken in 64 bits so it cannot wrap, and the
  // offset must still fit the 32-bit parameter.
  std::string FileBytes(uint64_t offset, uint32_t length) const {
    std::string data(length, '\0');
    if (offset + length > FFileSize || offset > UINT32_MAX ||
        FFace.GetFontData(0, static_cast<uint32_t>(offset), data.data(), length) != length)
      Fail("its table directory lies past the end of the file");
    return data;
  }

  void CheckDirectory() {
    const int64_t size = FFace.GetFontData(0, 0, nullptr, 0);
    if (size < 12) Fail("it is too short to be a font");
    // Has to be set before the first FileBytes call, which checks against it.
    FFileSize = static_cast<uint64_t>(size);
    uint64_t faceOffset = 0;
    const std::string start = FileBytes(0, 12);
    if (TByteReader(start).U32BEAt(0) == MakeTag("ttcf")) {
      const uint32_t count = TByteReader(start).U32BEAt(8);
      if (FFaceIndex < 0 || static_cast<uint32_t>(FFaceIndex) >= count) Fail("the collection lacks the face");
      // The face offsets follow the 12-byte collection header, four bytes each: the offset of face
      // 2 is at byte 20.
      faceOffset = TByteReader(FileBytes(12 + 4 * static_cast<uint64_t>(FFaceIndex), 4)).U32BEAt(0);
    }
    const std::string offsetTable = FileBytes(faceOffset, 12);
    const uint32_t version = TByteReader(offsetTable).U32BEAt(0);
    if (version != 0x00010000u && version != MakeTag("true") && version != MakeTag("OTTO"))
      Fail("it is no TrueType or OpenType font");
    FCff = version == MakeTag("OTTO");
    const uint16_t numTables = TByteReader(offsetTable).U16BEAt(4);
    const std::string dir = FileBytes(faceOffset + 12, 16u * numTables);
    TByteReader r(dir);
    for (uint16_t i = 0; i < numTables; ++i) {
      const uint32_t tag = r.U32BE();
      r.Skip(4);
      // Widened to 64 bits so that the sum of two large 32-bit values cannot wrap round and pass
      // the test.
      const uint64_t offset = r.U32BE();
      const uint64_t length = r.U32BE();
      if (offset + length > FFileSize) Fail("its '" + TagText(tag) + "' table lies past the end of the file");
      FTables.push_back(tag);
    }
  }

  void CheckGlyphs(uint16_t locaFormat, uint32_t numGlyphs) {
    const std::string loca = Table("loca");
    const std::string glyf = Table("glyf");
    const size_t entrySize = locaFormat == 0 ? 2 : 4;
    // One entry more than there are glyphs, because a glyph's end is the start of the next: 100
    // glyphs in the short format need 202 bytes.
    if (loca.size() < entrySize * (size_t{numGlyphs} + 1)) Fail("its 'loca' table is cut short");
    TByteReader l(loca);
    auto offsetOf = [&](uint32_t g) -> uint64_t {
      // The short format stores half the offset, so an entry of 50 means byte 100.
      return locaFormat == 0 ? uint64_t{l.U16BEAt(2 * size_t{g})} * 2 : l.U32BEAt(4 * size_t{g});
    };
    uint64_t start = offsetOf(0);
    for (uint32_t g = 0; g < numGlyphs; ++g) {
      const uint64_t end = offsetOf(g + 1);
      if (start > glyf.size() || end > glyf.size())
        Fail("its 'loca' offsets reach past the end of 'glyf' (glyph " + std::to_string(g) + ")");
      if (end < start) Fail("its 'loca' offsets run backwards (glyph " + std::to_string(g) + ")");
      // Equal offsets mark a glyph without an outline, such as a space; there is no record to
      // parse.
      if (end > start) {
        try {
          // The reader sees this glyph's range only, so a record that runs on into its neighbour
          // fails.
          CheckGlyph(std::string_view(glyf).substr(start, end - start), numGlyphs);
        } catch (const EFormatError&) {
          Fail("glyph " + std::to_string(g) + " in 'glyf' is damaged");
        }
      }
      start = end;
    }
  }

  // Throws EFormatError (through the reader) when the record does not parse.
  static void CheckGlyph(std::string_view data, uint32_t numGlyphs) {
    TByteReader r(data, "glyph");
    const int16_t contours = r.I16BE();
    r.Skip(8);  // bounding box
    if (contours >= 0) {
      uint32_t points = 0;
      for (int16_t c = 0; c < contours; ++c) {
        const uint32_t last = r.U16BE();
        // Each entry is the index of a contour's last point, so last + 1 is the points so far: an
        // end of 2 after an end of 4 gives 3 < 5 and fails.
        if (last + 1 < points) r.Fail("contour ends out of order");
        points = last + 1;
      }
      r.Skip(r.U16BE());  // instructions
      // The coordinates' lengths follow from the flags: counted as the flags
      // are read, a repeated flag at once.
      size_t xBytes = 0, yBytes = 0;
      for (uint32_t read = 0; read < points;) {
        const uint8_t flag = r.U8();
        uint32_t repeat = 1;
        if (flag & 0x08) repeat += r.U8();
        // Capped at the points still missing, so that an overlong repeat cannot inflate the byte
        // counts.
        repeat = std::min(repeat, points - read);
        read += repeat;
        // One byte for a short coordinate, none for an unchanged one, otherwise two. Flag 0x09
        // with repeat byte 3 covers four points and adds 8 to both xBytes and yBytes.
        xBytes += repeat * ((flag & 0x02) ? 1 : (flag & 0x10) ? 0 : 2);
        yBytes += repeat * ((flag & 0x04) ? 1 : (flag & 0x20) ? 0 : 2);
      }
      r.Skip(xBytes);
      r.Skip(yBytes);
      return;
    }
    uint16_t flags = 0;
    do {
      flags = r.U16BE();
      if (r.U16BE() >= numGlyphs) r.Fail("component names no glyph");
      // The two placement arguments are words or bytes; an optional scale of one, two or four
      // 16-bit values follows.
      r.Skip((flags & 0x0001) ? 4 : 2);
      r.Skip((flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0);
    } while (flags & 0x0020);
    // flags still holds the last component's value, which tells whether instructions follow.
    if (flags & 0x0100) r.Skip(r.U16BE());
  }

  TFontDataSource& FFace;
  int32_t FFaceIndex;
  uint64_t FFileSize = 0;
  bool FCff = false;
  std::vector<uint32_t> FTables;
};

}  // namespace

// Only these two exception types become text; others pass through to the caller.
std::string FaceProblem(TFontDataSource& Face, int32_t FaceIndex) {
  try {
    TFaceChecker(Face, FaceIndex).Run();
  } catch (const TProblem& problem) {
    return problem.Text;
  } catch (const EFormatError& e) {
    return e.what();
  }
  return {};
}

void CheckFace(TFontDataSource& Face, int32_t FaceIndex, std::string_view FileName) {
  const std::string problem = FaceProblem(Face, FaceIndex);
  if (!problem.empty())
    throw EFormatError(TErrorCode::kFontUnavailable,
                       "Font file \"" + std::string(FileName) + "\" cannot be used: " + problem);
}

}  // namespace folium

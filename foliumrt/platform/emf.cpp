/*
 * Splits an enhanced metafile into records and unpacks the fields of points, bitmaps, text and
 * comments. TEmfReader checks the header on construction, and each call to Next then checks one
 * record's frame and fills a TEmfRecord. The functions in the emf namespace take such a record and
 * check its inner counts and offsets themselves, because Next doesn't look past type and size.
 * Records and bitmap references are views into the caller's bytes, which must outlive them; points
 * and text are copied out.
 */
#include "platform/emf.h"

#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <iconv.h>

#include <folium/core/codepage.h>

namespace folium {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// Exactly the bytes the constructor reads, from the type up to the reference device's size in
// millimetres.
constexpr uint32_t kMinHeaderSize = 88;
constexpr uint32_t kEmfPlusSignature = 0x2B464D45;  // "EMF+"

std::string Num(uint64_t v) { return std::to_string(v); }

}  // namespace

TByteReader TEmfRecord::Reader() const {
  TByteReader r(Bytes, "EMF record");
  // Positions count from the start of the record, so 8 is the first byte after type and size, and
  // later Seek calls use the same base.
  r.Seek(8);
  return r;
}

void TEmfRecord::NeedSize(uint32_t size) const {
  if (Bytes.size() < size) Fail("shorter than its fields (" + Num(Bytes.size()) + " bytes)");
}

void TEmfRecord::Fail(std::string_view problem) const { Fail(TErrorCode::kMalformedInput, problem); }

void TEmfRecord::Fail(TErrorCode code, std::string_view problem) const {
  throw EFormatError(
      code, "Malformed EMF picture: record " + Num(Index) + " (type " + Num(Type) + ") " + std::string(problem));
}

// The length check comes first and covers all the fixed fields, so they can be read in one pass
// and judged afterwards.
TEmfReader::TEmfReader(std::string_view bytes) : FBytes(bytes) {
  TByteReader r(bytes, "EMF picture");
  if (bytes.size() < kMinHeaderSize) r.Fail("file shorter than its header record");
  const uint32_t type = r.U32LE();
  const uint32_t size = r.U32LE();
  FHeader.Bounds = emf::ReadRect(r);
  FHeader.Frame = emf::ReadRect(r);
  const uint32_t signature = r.U32LE();
  r.Skip(4);  // version
  FHeader.Bytes = r.U32LE();
  FHeader.Records = r.U32LE();
  FHeader.Handles = r.U16LE();
  r.Skip(2 + 4 + 4 + 4);  // reserved, description length and offset, palette entries
  // Braced initialisers are evaluated left to right, so the first read is Cx and the second Cy;
  // arguments in parentheses would give no such guarantee.
  FHeader.Device = {r.I32LE(), r.I32LE()};
  FHeader.Millimeters = {r.I32LE(), r.I32LE()};
  if (type != EMR_HEADER || signature != kEmfSignature) r.Fail("missing EMF header record");
  if (size < kMinHeaderSize || size % 4 != 0 || size > bytes.size()) r.Fail("invalid header record size " + Num(size));
  // The stated size may be smaller than the data. Next stops at the stated size, so trailing bytes
  // are ignored.
  if (FHeader.Bytes < size || FHeader.Bytes > bytes.size())
    r.Fail("stated file size " + Num(FHeader.Bytes) + " does not fit the data");
  // Slot 0 is reserved, so the table has at least that one slot.
  if (FHeader.Handles == 0) FHeader.Handles = 1;
  // The reference device only scales the picture; a nonsensical one is replaced by
  // a 96 dpi screen instead of dividing by zero later.
  if (FHeader.Device.Cx <= 0 || FHeader.Device.Cy <= 0 || FHeader.Millimeters.Cx <= 0 ||
      FHeader.Millimeters.Cy <= 0) {
    // 508 mm is 20 inches and 1920 / 20 = 96; 381 mm is 15 inches and 1440 / 15 = 96.
    FHeader.Device = {1920, 1440};
    FHeader.Millimeters = {508, 381};
  }
}

// Starts at offset 0, so the header comes out as record 0. The output record is changed only after
// all checks pass, and a failure leaves the position where it was.
bool TEmfReader::Next(TEmfRecord& record) {
  if (FDone || FPos >= FHeader.Bytes) return false;
  // FPos is below Bytes here, so the subtraction can't wrap; 1 to 7 leftover bytes can't hold a
  // type and a size.
  if (FHeader.Bytes - FPos < 8)
    throw EFormatError("Malformed EMF picture: record " + Num(FCount) + " runs past the end of the file");
  TByteReader r(FBytes.substr(0, FHeader.Bytes), "EMF picture");
  const uint32_t type = r.U32LEAt(FPos);
  const uint32_t size = r.U32LEAt(FPos + 4);
  // The record's place is spelt out only for the message of a failure.
  auto where = [&] { return "record " + Num(FCount) + " at offset " + Num(FPos); };
  if (size == 0) r.Fail(where() + " has size 0");
  if (size % 4 != 0) r.Fail(where() + " has size " + Num(size) + ", not a multiple of 4");
  // Only size 4 gets this far: it passes the multiple-of-4 test but doesn't cover its own two
  // fields.
  if (size < 8) r.Fail(where() + " has size " + Num(size) + ", too small for its type and size");
  // Compares with what is left instead of adding size to the position, so a huge size can't
  // overflow the test.
  if (size > FHeader.Bytes - FPos) r.Fail(where() + " runs past the end of the file");
  if (FCount >= kMaxEmfRecords) r.Fail(TErrorCode::kLimitExceeded, "more than " + Num(kMaxEmfRecords) + " records");
  if (FCount > 0 && type == EMR_HEADER) r.Fail(where() + " is a second header");
  record.Type = type;
  record.Size = size;
  record.Index = FCount;
  record.Bytes = FBytes.substr(FPos, size);
  FPos += size;
  ++FCount;
  // The end record itself is still handed out; the next call returns false, even if bytes follow.
  if (type == EMR_EOF) FDone = true;
  return true;
}

// The empty loop is enough because Next throws on a bad frame. Field contents aren't examined
// here; the emf functions do that when a record is used.
TEmfHeader TEmfReader::Validate(std::string_view bytes) {
  TEmfReader reader(bytes);
  TEmfRecord record;
  while (reader.Next(record)) {
  }
  return reader.Header();
}

namespace emf {

TMetafileRect ReadRect(TByteReader& r) {
  TMetafileRect rect;
  rect.Left = r.I32LE();
  rect.Top = r.I32LE();
  rect.Right = r.I32LE();
  rect.Bottom = r.I32LE();
  return rect;
}

TEmfPoint ReadPoint(TByteReader& r) {
  TEmfPoint p;
  p.X = r.I32LE();
  p.Y = r.I32LE();
  return p;
}

namespace {

TEmfPoint ReadPointOf(TByteReader& r, bool points16) {
  // The 16-bit forms hold signed coordinates, which widen to 32 bits with their sign, so callers
  // handle one point type.
  if (!points16) return ReadPoint(r);
  TEmfPoint p;
  p.X = r.I16LE();
  p.Y = r.I16LE();
  return p;
}

// Checks that count items of itemSize bytes fit in what is left of the record.
void NeedItems(const TEmfRecord& record, const TByteReader& r, uint64_t count, uint64_t itemSize, const char* what) {
  // Dividing the space left avoids multiplying an untested count: 20 bytes hold two 8-byte points,
  // so a count of 3 fails.
  if (count > r.Remaining() / itemSize)
    record.Fail(std::string("has ") + Num(count) + " " + what + ", more than the record holds");
}

}  // namespace

std::vector<TEmfPoint> PolyPoints(const TEmfRecord& record, bool points16) {
  TByteReader r = record.Reader();
  record.NeedSize(28);
  r.Skip(16);  // bounds
  const uint32_t count = r.U32LE();
  // Must come before the vector is sized, or a damaged count could ask for gigabytes.
  NeedItems(record, r, count, points16 ? 4 : 8, "points");
  std::vector<TEmfPoint> points(count);
  for (auto& p : points) p = ReadPointOf(r, points16);
  return points;
}

TPolyPoly PolyPolyPoints(const TEmfRecord& record, bool points16) {
  TByteReader r = record.Reader();
  record.NeedSize(32);
  r.Skip(16);
  const uint32_t figures = r.U32LE();
  const uint32_t total = r.U32LE();
  NeedItems(record, r, figures, 4, "figures");
  TPolyPoly result;
  result.Counts.resize(figures);
  // 64 bits wide, so counts that wrap around in 32 bits can't appear to match the total.
  uint64_t sum = 0;
  for (auto& c : result.Counts) {
    c = r.U32LE();
    sum += c;
  }
  // Callers can cut Points into figures by walking Counts, which works only if the two agree
  // exactly.
  if (sum != total) record.Fail("figure point counts add up to " + Num(sum) + ", not " + Num(total));
  NeedItems(record, r, total, points16 ? 4 : 8, "points");
  result.Points.resize(total);
  for (auto& p : result.Points) p = ReadPointOf(r, points16);
  return result;
}

TPolyDraw PolyDrawPoints(const TEmfRecord& record, bool points16) {
  TByteReader r = record.Reader();
  record.NeedSize(28);
  r.Skip(16);
  const uint32_t count = r.U32LE();
  // Each point needs its coordinates plus one type byte, 4 + 1 or 8 + 1. The types follow after
  // all the points, so one test covers both arrays.
  NeedItems(record, r, count, points16 ? 5 : 9, "points");
  TPolyDraw result;
  result.Points.resize(count);
  for (auto& p : result.Points) p = ReadPointOf(r, points16);
  result.Types.resize(count);
  for (auto& t : result.Types) t = r.U8();
  return result;
}

// Reads four consecutive fields at fieldOffset, counted from the start of the record. The callers
// here check the record's size first, so those 16 bytes exist.
TDibRef DibAt(const TEmfRecord& record, size_t fieldOffset) {
  TByteReader r = record.Reader();
  r.Seek(fieldOffset);
  const uint32_t offBmi = r.U32LE();
  const uint32_t cbBmi = r.U32LE();
  const uint32_t offBits = r.U32LE();
  const uint32_t cbBits = r.U32LE();
  // The offsets stored in the fields also count from the record's start, hence a second reader
  // that covers type and size too.
  const TByteReader whole(record.Bytes, "EMF record");
  if (!whole.Has(offBmi, cbBmi)) record.Fail("has a bitmap header beyond the record");
  if (!whole.Has(offBits, cbBits)) record.Fail("has bitmap bits beyond the record");
  return {record.Bytes.substr(offBmi, cbBmi), record.Bytes.substr(offBits, cbBits)};
}

TStretchDiBits StretchDiBits(const TEmfRecord& record) {
  record.NeedSize(80);
  TByteReader r = record.Reader();
  TStretchDiBits s;
  s.Bounds = ReadRect(r);
  s.XDest = r.I32LE();
  s.YDest = r.I32LE();
  s.XSrc = r.I32LE();
  s.YSrc = r.I32LE();
  s.CxSrc = r.I32LE();
  s.CySrc = r.I32LE();
  s.Dib = DibAt(record, 48);
  // DibAt uses its own reader, so this one still stands at 48 and has to step over the four bitmap
  // fields.
  r.Seek(64);
  s.UsageSrc = r.U32LE();
  s.Rop = r.U32LE();
  s.CxDest = r.I32LE();
  s.CyDest = r.I32LE();
  return s;
}

TBitBlt BitBlt(const TEmfRecord& record) {
  const bool stretch = record.Type == EMR_STRETCHBLT;
  // The stretching form adds two source extents at 100 and 104, hence 8 more bytes.
  record.NeedSize(stretch ? 108 : 100);
  TByteReader r = record.Reader();
  TBitBlt b;
  b.Bounds = ReadRect(r);
  b.XDest = r.I32LE();
  b.YDest = r.I32LE();
  b.CxDest = r.I32LE();
  b.CyDest = r.I32LE();
  b.Rop = r.U32LE();
  b.XSrc = r.I32LE();
  b.YSrc = r.I32LE();
  // Jumps from 52 over the source transform and background colour, which TBitBlt doesn't keep.
  r.Seek(80);
  b.UsageSrc = r.U32LE();
  b.Dib = DibAt(record, 84);
  b.CxSrc = b.CxDest;
  b.CySrc = b.CyDest;
  if (stretch) {
    r.Seek(100);
    b.CxSrc = r.I32LE();
    b.CySrc = r.I32LE();
  }
  return b;
}

TExtTextOut ExtTextOut(const TEmfRecord& record) {
  record.NeedSize(76);
  const bool ansi = record.Type == EMR_EXTTEXTOUTA;
  TByteReader r = record.Reader();
  TExtTextOut t;
  t.Bounds = ReadRect(r);
  t.GraphicsMode = r.U32LE();
  t.XScale = r.F32LE();
  t.YScale = r.F32LE();
  t.Reference = ReadPoint(r);
  const uint32_t chars = r.U32LE();
  const uint32_t offString = r.U32LE();
  t.Options = r.U32LE();
  t.Rect = ReadRect(r);
  const TByteReader whole(record.Bytes, "EMF record");
  const size_t unit = ansi ? 1 : 2;
  // The count is tested against the record first, then the offset together with the byte length,
  // all before any text is allocated.
  if (chars > record.Bytes.size() / unit || !whole.Has(offString, size_t{chars} * unit))
    record.Fail("has " + Num(chars) + " characters beyond the record");
  if (ansi) {
    // Kept as raw bytes, since the record doesn't say which character set they use; DecodeText
    // converts them once the font is known.
    t.Ansi.assign(record.Bytes.substr(offString, chars));
  } else {
    t.Text.resize(chars);
    for (uint32_t i = 0; i < chars; ++i) t.Text[i] = static_cast<char16_t>(whole.U16LEAt(offString + size_t{i} * 2));
  }
  // The advances are optional to the drawing: a list that does not fit is left out.
  if (record.Bytes.size() >= 80) {
    const uint32_t offDx = whole.U32LEAt(72);
    // With ETO_PDY each character has a horizontal and a vertical advance. Only the horizontal one
    // is kept, so character 2 is read at offDx + 16 instead of offDx + 8.
    const size_t step = (t.Options & ETO_PDY) != 0 ? 8 : 4;
    if (offDx != 0 && chars > 0 && whole.Has(offDx, size_t{chars} * step)) {
      t.Dx.resize(chars);
      for (uint32_t i = 0; i < chars; ++i) t.Dx[i] = static_cast<int32_t>(whole.U32LEAt(offDx + size_t{i} * step));
    }
  }
  return t;
}

namespace {

// The code page of a font character set (iconv's name), or null for the
// ANSI and default sets, which use the library's ANSI code page.
const char* CodePageOf(uint8_t charSet) {
  // The symbol set, 2, also falls to the default; DecodeText tests for it separately before using
  // the ANSI code page.
  switch (charSet) {
    case 77: return "MACINTOSH";
    case 128: return "CP932";   // Shift-JIS
    case 129: return "CP949";   // Hangul
    case 130: return "CP1361";  // Johab
    case 134: return "CP936";   // GB2312
    case 136: return "CP950";   // Big5
    case 161: return "CP1253";  // Greek
    case 162: return "CP1254";  // Turkish
    case 163: return "CP1258";  // Vietnamese
    case 177: return "CP1255";  // Hebrew
    case 178: return "CP1256";  // Arabic
    case 186: return "CP1257";  // Baltic
    case 204: return "CP1251";  // Cyrillic
    case 222: return "CP874";   // Thai
    case 238: return "CP1250";  // Central European
    case 255: return "CP437";   // OEM
    default: return nullptr;
  }
}

struct TIconvCloser {
  void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};

}  // namespace

// Positions are appended to firstBytes without clearing it, so it must arrive empty to line up
// with the result. One entry is pushed for each UTF-16 unit.
std::u16string DecodeText(std::string_view bytes, uint8_t charSet, std::vector<size_t>* firstBytes) {
  std::u16string out;
  auto byteAsIs = [&](size_t at) {
    if (firstBytes) firstBytes->push_back(at);
    // The cast through uint8_t keeps a byte such as 0xE9 at 0x00E9 where char is signed, instead
    // of extending it to 0xFFE9.
    out += static_cast<char16_t>(static_cast<uint8_t>(bytes[at]));
  };
  const char* codePage = CodePageOf(charSet);
  // The byte order is named explicitly because plain UTF-16 may put a byte order mark before the
  // text.
  iconv_t cd = codePage != nullptr ? iconv_open("UTF-16LE", codePage) : iconv_t(-1);
  if (charSet == 2 || cd == iconv_t(-1)) {
    // Symbol fonts: the byte is the character; every other set (and a code
    // page the system cannot convert): the ANSI code page.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (charSet == 2) {
        byteAsIs(i);
      } else {
        if (firstBytes) firstBytes->push_back(i);
        out += AnsiCharToWide(static_cast<uint8_t>(bytes[i]));
      }
    }
    return out;
  }
  // Owns the descriptor from here on, closing it also when growing the output throws.
  const std::unique_ptr<std::remove_pointer_t<iconv_t>, TIconvCloser> converter(cd);
  // One character at a time, so each one's bytes are known (double-byte
  // code pages take one or two): the shortest run of bytes that converts.
  for (size_t i = 0; i < bytes.size();) {
    char units[16];
    size_t produced = 0, used = 0;
    for (size_t length = 1; length <= 4 && i + length <= bytes.size(); ++length) {
      // Each attempt starts afresh, so nothing from a shorter failed attempt or the previous
      // character carries over.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state
      char* in = const_cast<char*>(bytes.data() + i);
      size_t inLeft = length;
      char* to = units;
      size_t toLeft = sizeof units;
      if (iconv(cd, &in, &inLeft, &to, &toLeft) == size_t(-1)) {
        // In CP932 the bytes 0x82 0xA0 form one character: length 1 reports EINVAL, and length 2
        // converts to U+3042. Other errors end the search, as more bytes wouldn't help.
        if (errno == EINVAL) continue;  // an incomplete character: one byte more
        break;
      }
      // Some converters hold a letter back in case a combining mark follows. Without this flush it
      // would be lost at the next reset.
      iconv(cd, nullptr, nullptr, &to, &toLeft);  // what the converter holds back (combining marks)
      produced = (sizeof units - toLeft) / 2;
      used = length;
      break;
    }
    // Also reached when the text ends in the middle of a character, so a lone lead byte is kept as
    // a unit. Advancing by one guarantees progress.
    if (used == 0) {
      // A byte the code page leaves undefined stands for itself, as in the ANSI code page.
      byteAsIs(i);
      ++i;
      continue;
    }
    for (size_t k = 0; k < produced; ++k) {
      if (firstBytes) firstBytes->push_back(i);
      // Joins the low and high byte by hand, so the result doesn't depend on the machine's byte
      // order.
      out += static_cast<char16_t>(uint8_t(units[2 * k]) | (uint8_t(units[2 * k + 1]) << 8));
    }
    i += used;
  }
  return out;
}

std::string_view CommentData(const TEmfRecord& record) {
  record.NeedSize(12);
  TByteReader r = record.Reader();
  const uint32_t size = r.U32LE();
  if (size > r.Remaining()) record.Fail("has a comment of " + Num(size) + " bytes beyond the record");
  return r.Bytes(size);
}

bool IsEmfPlusComment(const TEmfRecord& record) {
  const std::string_view data = CommentData(record);
  // Comments shorter than four bytes can't hold the signature, and the size test keeps the read
  // from being tried on them.
  return data.size() >= 4 && TByteReader(data).U32LEAt(0) == kEmfPlusSignature;
}

}  // namespace emf

}  // namespace folium

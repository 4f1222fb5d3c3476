#pragma once
// Reading enhanced metafiles (the published EMF record format): the header,
// strict iteration over the records and typed access to the fields of the
// records the player and the PDF translation use. Every check happens before
// a field is used, so damaged files raise EFormatError and never read outside
// their bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <folium/platform/emf_objects.h>
#include <folium/platform/metafile.h>

#include "core/byte_reader.h"

namespace folium {

// Record types, numbered as the format defines them.
inline constexpr uint32_t EMR_HEADER = 1;
inline constexpr uint32_t EMR_POLYBEZIER = 2;
inline constexpr uint32_t EMR_POLYGON = 3;
inline constexpr uint32_t EMR_POLYLINE = 4;
inline constexpr uint32_t EMR_POLYBEZIERTO = 5;
inline constexpr uint32_t EMR_POLYLINETO = 6;
inline constexpr uint32_t EMR_POLYPOLYLINE = 7;
inline constexpr uint32_t EMR_POLYPOLYGON = 8;
inline constexpr uint32_t EMR_SETWINDOWEXTEX = 9;
inline constexpr uint32_t EMR_SETWINDOWORGEX = 10;
inline constexpr uint32_t EMR_SETVIEWPORTEXTEX = 11;
inline constexpr uint32_t EMR_SETVIEWPORTORGEX = 12;
inline constexpr uint32_t EMR_SETBRUSHORGEX = 13;
inline constexpr uint32_t EMR_EOF = 14;
inline constexpr uint32_t EMR_SETPIXELV = 15;
inline constexpr uint32_t EMR_SETMAPPERFLAGS = 16;
inline constexpr uint32_t EMR_SETMAPMODE = 17;
inline constexpr uint32_t EMR_SETBKMODE = 18;
inline constexpr uint32_t EMR_SETPOLYFILLMODE = 19;
inline constexpr uint32_t EMR_SETROP2 = 20;
inline constexpr uint32_t EMR_SETSTRETCHBLTMODE = 21;
inline constexpr uint32_t EMR_SETTEXTALIGN = 22;
inline constexpr uint32_t EMR_SETTEXTCOLOR = 24;
inline constexpr uint32_t EMR_SETBKCOLOR = 25;
inline constexpr uint32_t EMR_MOVETOEX = 27;
inline constexpr uint32_t EMR_SCALEVIEWPORTEXTEX = 31;
inline constexpr uint32_t EMR_SCALEWINDOWEXTEX = 32;
inline constexpr uint32_t EMR_SAVEDC = 33;
inline constexpr uint32_t EMR_RESTOREDC = 34;
inline constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
inline constexpr uint32_t EMR_MODIFYWORLDTRANSFORM = 36;
inline constexpr uint32_t EMR_SELECTOBJECT = 37;
inline constexpr uint32_t EMR_CREATEPEN = 38;
inline constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
inline constexpr uint32_t EMR_DELETEOBJECT = 40;
inline constexpr uint32_t EMR_ANGLEARC = 41;
inline constexpr uint32_t EMR_ELLIPSE = 42;
inline constexpr uint32_t EMR_RECTANGLE = 43;
inline constexpr uint32_t EMR_ROUNDRECT = 44;
inline constexpr uint32_t EMR_ARC = 45;
inline constexpr uint32_t EMR_CHORD = 46;
inline constexpr uint32_t EMR_PIE = 47;
inline constexpr uint32_t EMR_SELECTPALETTE = 48;
inline constexpr uint32_t EMR_CREATEPALETTE = 49;
inline constexpr uint32_t EMR_LINETO = 54;
inline constexpr uint32_t EMR_ARCTO = 55;
inline constexpr uint32_t EMR_POLYDRAW = 56;
inline constexpr uint32_t EMR_SETARCDIRECTION = 57;
inline constexpr uint32_t EMR_SETMITERLIMIT = 58;
inline constexpr uint32_t EMR_BEGINPATH = 59;
inline constexpr uint32_t EMR_ENDPATH = 60;
inline constexpr uint32_t EMR_CLOSEFIGURE = 61;
inline constexpr uint32_t EMR_FILLPATH = 62;
inline constexpr uint32_t EMR_STROKEANDFILLPATH = 63;
inline constexpr uint32_t EMR_STROKEPATH = 64;
inline constexpr uint32_t EMR_FLATTENPATH = 65;
inline constexpr uint32_t EMR_WIDENPATH = 66;
inline constexpr uint32_t EMR_SELECTCLIPPATH = 67;
inline constexpr uint32_t EMR_ABORTPATH = 68;
inline constexpr uint32_t EMR_GDICOMMENT = 70;
inline constexpr uint32_t EMR_BITBLT = 76;
inline constexpr uint32_t EMR_STRETCHBLT = 77;
inline constexpr uint32_t EMR_STRETCHDIBITS = 81;
inline constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
inline constexpr uint32_t EMR_EXTTEXTOUTA = 83;
inline constexpr uint32_t EMR_EXTTEXTOUTW = 84;
inline constexpr uint32_t EMR_POLYBEZIER16 = 85;
inline constexpr uint32_t EMR_POLYGON16 = 86;
inline constexpr uint32_t EMR_POLYLINE16 = 87;
inline constexpr uint32_t EMR_POLYBEZIERTO16 = 88;
inline constexpr uint32_t EMR_POLYLINETO16 = 89;
inline constexpr uint32_t EMR_POLYPOLYLINE16 = 90;
inline constexpr uint32_t EMR_POLYPOLYGON16 = 91;
inline constexpr uint32_t EMR_POLYDRAW16 = 92;
inline constexpr uint32_t EMR_CREATEMONOBRUSH = 93;
inline constexpr uint32_t EMR_CREATEDIBPATTERNBRUSHPT = 94;
inline constexpr uint32_t EMR_EXTCREATEPEN = 95;

// Limits that keep a small damaged file from costing much time or memory.
inline constexpr uint32_t kMaxEmfRecords = 1u << 22;
inline constexpr uint32_t kMaxEmfHandles = 65535;

// The fields of the header record that playback uses.
struct TEmfHeader {
  TMetafileRect Bounds;   // device pixels, both edges inside
  TMetafileRect Frame;    // 0.01 mm, both edges inside
  uint32_t Bytes = 0;     // whole file
  uint32_t Records = 0;
  uint32_t Handles = 0;   // object table size, slot 0 reserved
  TEmfSize Device;        // reference device, pixels
  TEmfSize Millimeters;   // reference device, millimetres
};

// One record: its type, its size and its bytes (type and size included).
struct TEmfRecord {
  uint32_t Type = 0;
  uint32_t Size = 0;
  uint32_t Index = 0;  // 0 for the header
  std::string_view Bytes;

  // A reader over the record's bytes, positioned after type and size.
  TByteReader Reader() const;
  // Fails with a message naming the record when it is shorter than size bytes.
  void NeedSize(uint32_t size) const;
  [[noreturn]] void Fail(std::string_view problem) const;
  // The same message, for a record that is well formed but past a limit.
  [[noreturn]] void Fail(TErrorCode code, std::string_view problem) const;
};

// Parses the header and walks the records strictly: every record must have a
// size that is a non-zero multiple of 4 and lie inside the file; iteration
// ends after EMR_EOF or at the file's stated end.
class TEmfReader {
 public:
  explicit TEmfReader(std::string_view bytes);

  const TEmfHeader& Header() const noexcept { return FHeader; }
  // The next record (the header first); false once the records are done.
  bool Next(TEmfRecord& record);

  // Walks every record once, so a structurally damaged file fails here.
  static TEmfHeader Validate(std::string_view bytes);

 private:
  std::string_view FBytes;
  TEmfHeader FHeader;
  size_t FPos = 0;
  uint32_t FCount = 0;
  bool FDone = false;
};

// Typed access to record fields. Each call checks the record's size and the
// counts and offsets inside it before reading.
namespace emf {

TMetafileRect ReadRect(TByteReader& r);
TEmfPoint ReadPoint(TByteReader& r);

// The point list of POLYBEZIER .. POLYLINETO (and their 16-bit forms): after
// the bounds, a count and the points.
std::vector<TEmfPoint> PolyPoints(const TEmfRecord& record, bool points16);
// POLYPOLYLINE / POLYPOLYGON (and 16-bit forms): the figures' point counts and the points.
struct TPolyPoly {
  std::vector<uint32_t> Counts;
  std::vector<TEmfPoint> Points;
};
TPolyPoly PolyPolyPoints(const TEmfRecord& record, bool points16);
// POLYDRAW (and 16-bit form): the points and one type byte each.
struct TPolyDraw {
  std::vector<TEmfPoint> Points;
  std::vector<uint8_t> Types;
};
TPolyDraw PolyDrawPoints(const TEmfRecord& record, bool points16);

// A device-independent bitmap inside a record: header bytes and pixel bytes.
struct TDibRef {
  std::string_view Info;
  std::string_view Bits;
};
// offBmi/cbBmi/offBits/cbBits from the given field offsets, checked to lie inside the record.
TDibRef DibAt(const TEmfRecord& record, size_t fieldOffset);

struct TStretchDiBits {
  TMetafileRect Bounds;
  int32_t XDest = 0, YDest = 0, XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
  uint32_t UsageSrc = 0, Rop = 0;
  int32_t CxDest = 0, CyDest = 0;
  TDibRef Dib;
};
TStretchDiBits StretchDiBits(const TEmfRecord& record);

// EMR_BITBLT and EMR_STRETCHBLT (the source size equals the destination for BITBLT).
struct TBitBlt {
  TMetafileRect Bounds;
  int32_t XDest = 0, YDest = 0, CxDest = 0, CyDest = 0;
  uint32_t Rop = 0;
  int32_t XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
  uint32_t UsageSrc = 0;
  TDibRef Dib;  // empty when the operation has no source
};
TBitBlt BitBlt(const TEmfRecord& record);

// Text output options.
inline constexpr uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80,
                          ETO_PDY = 0x2000;

// EMR_EXTTEXTOUTW and EMR_EXTTEXTOUTA.
struct TExtTextOut {
  TMetafileRect Bounds;
  uint32_t GraphicsMode = 0;
  float XScale = 0, YScale = 0;
  TEmfPoint Reference;
  uint32_t Options = 0;
  TMetafileRect Rect;
  std::u16string Text;  // EXTTEXTOUTW: nChars UTF-16 units at offString
  std::string Ansi;     // EXTTEXTOUTA: nChars bytes at offString, in the font's character set
  // The advance after each character, logical units; empty when the record
  // has none (offDx 0, or an advance list that does not fit the record).
  std::vector<int32_t> Dx;
};
TExtTextOut ExtTextOut(const TEmfRecord& record);
inline TExtTextOut ExtTextOutW(const TEmfRecord& record) { return ExtTextOut(record); }

// 8-bit text of a font's character set as UTF-16: byte values as they are for
// the symbol set, the set's code page for the national sets (Cyrillic 1251,
// Greek 1253, Shift-JIS 932, ...; one or two bytes a character), the ANSI
// code page (Windows-1252) for the ANSI and default sets. With firstBytes,
// also the index of the first byte of each UTF-16 unit.
std::u16string DecodeText(std::string_view bytes, uint8_t charSet, std::vector<size_t>* firstBytes = nullptr);

// Comment records: the data after the size field; EMF+ comments start with "EMF+".
std::string_view CommentData(const TEmfRecord& record);
bool IsEmfPlusComment(const TEmfRecord& record);

}  // namespace emf

}  // namespace folium

/*
 * Records drawing calls as enhanced metafile records and, on Close, puts a header before them and
 * loads the whole into the target metafile. Calls append to one growing byte string, either
 * through Simple for plain integers or through Begin, the Put helpers and Finish, while shapes,
 * text and bitmaps also widen a running bounding box through Touch. The world transform, pen
 * width, font and object slots are mirrored here because later calls need them for bounds, text
 * widths and handle reuse. After Close no call adds a record. The destructor closes as well, so
 * the metafile must stay alive until one of the two has run.
 */
#include <folium/platform/metafile_canvas.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font_services.h>
#include <folium/platform/metafile.h>

#include "platform/emf_context.h"

namespace folium {

namespace {

// The reference device: a 96 dpi screen (1920 x 1440 pixels are 508 x 381 mm exactly).
constexpr int32_t kDeviceCx = 1920, kDeviceCy = 1440, kMillimetersCx = 508, kMillimetersCy = 381;
constexpr uint32_t kHandles = 7;  // slot 0 reserved, then two each for pens, brushes, fonts
// Must equal what Close writes ahead of FRecords, 27 values of 4 bytes, since it also enters the
// header's size field and the total size.
constexpr uint32_t kHeaderSize = 108;

// Writes the low byte first whatever the host's byte order: 0x464D4520 becomes the bytes 20 45 4D
// 46.
void PutU32To(std::string& s, uint32_t v) {
  const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  s.append(bytes, 4);
}

// Overwrites four bytes already in the string, so at + 4 must not exceed its size.
void PatchU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Sets the mirrored font without writing a record, so that Advances can measure text drawn before
// the first SetFont.
TMetafileCanvas::TMetafileCanvas(TMetafile& metafile) : FMetafile(&metafile) {
  // The stock font a new context has selected.
  FFont.Height = 16;
  FFont.Weight = 700;
  FFont.PitchAndFamily = 2;
  FFont.FaceName = u"Arial";
}

TMetafileCanvas::~TMetafileCanvas() {
  try {
    // Does nothing after an earlier Close, even one that threw, because the closed flag is set
    // before the work starts.
    Close();
  } catch (...) {
    // A destructor cannot report; Close is there for callers who want the error.
  }
}

// Opens a record with a zero size that Finish patches. FRecordStart holds one position, so records
// cannot nest: a second Begin before Finish would lose the first one's start. FClosed is left to
// the callers, as Close itself still has to write a record after setting it.
std::string& TMetafileCanvas::Begin(uint32_t type) {
  FRecordStart = FRecords.size();
  Put32(type);
  Put32(0);
  return FRecords;
}

// Pads the record to a multiple of 4 bytes and counts the padding in its size: a comment of 5
// bytes takes 8 + 4 + 5 = 17, stored as 20.
void TMetafileCanvas::Finish() {
  while ((FRecords.size() - FRecordStart) % 4 != 0) FRecords += '\0';
  PatchU32(FRecords, FRecordStart + 4, static_cast<uint32_t>(FRecords.size() - FRecordStart));
  ++FCount;
}

void TMetafileCanvas::Put32(uint32_t v) { PutU32To(FRecords, v); }

// Stores the bit pattern, not a converted number: 1.0f goes out as 0x3F800000.
void TMetafileCanvas::PutF32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Put32(bits);
}

void TMetafileCanvas::PutRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  for (int32_t v : {l, t, r, b}) PutI32(v);
}

void TMetafileCanvas::PutXForm(const TXForm& x) {
  for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}) PutF32(v);
}

// Writes a record made up of integers alone, 8 + 4 * n bytes long. The closed check here is what
// turns the one-line setters below into no-ops after Close.
void TMetafileCanvas::Simple(uint32_t type, std::initializer_list<int32_t> values) {
  if (FClosed) return;
  Begin(type);
  for (int32_t v : values) PutI32(v);
  Finish();
}

// Widens the picture's box by a logical point taken through FWorld. The margin is added after the
// transform: x = 5 with eM11 = 2, eDx = 10 and margin 1 gives 20, hence 19 to 21.
void TMetafileCanvas::Touch(double x, double y, double margin) {
  const TXForm& w = FWorld;
  const double dx = x * w.eM11 + y * w.eM21 + w.eDx, dy = x * w.eM12 + y * w.eM22 + w.eDy;
  // The first point sets all four edges, so the box never includes an origin nobody drew at.
  if (!FAny) {
    FMinX = FMaxX = dx;
    FMinY = FMaxY = dy;
    FAny = true;
  }
  FMinX = std::min(FMinX, dx - margin);
  FMaxX = std::max(FMaxX, dx + margin);
  FMinY = std::min(FMinY, dy - margin);
  FMaxY = std::max(FMaxY, dy + margin);
}

void TMetafileCanvas::Close() {
  if (FClosed) return;
  // Set first, so a repeated call returns at once. Simple would now write nothing, which is why
  // the end record goes through Begin directly.
  FClosed = true;
  Begin(EMR_EOF);
  Put32(0);   // palette entries
  Put32(16);  // their offset
  Put32(20);  // this record's size again
  Finish();

  // Bounds: the metafile's own size when it has one, else what was drawn.
  TMetafileRect bounds{0, 0, -1, -1};
  // Edges are inclusive: a recording width of 200 gives a right edge of 199. With no size and
  // nothing drawn the box stays 0, 0, -1, -1, which measures as zero wide and high.
  if (FMetafile->GetRecordingWidth() > 0 && FMetafile->GetRecordingHeight() > 0) {
    bounds = {0, 0, FMetafile->GetRecordingWidth() - 1, FMetafile->GetRecordingHeight() - 1};
  } else if (FAny) {
    // Converting a double outside the int32_t range is undefined, hence the clamp. Floor and ceil
    // round outwards so that partly covered pixels stay inside.
    auto clampInt = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); };
    bounds = {clampInt(std::floor(FMinX)), clampInt(std::floor(FMinY)), clampInt(std::ceil(FMaxX)),
              clampInt(std::ceil(FMaxY))};
  }
  // The frame is in hundredths of a millimetre, about 26.458 per pixel on both axes, so a right
  // edge of 199 becomes 5265.
  const double mx = kMillimetersCx * 100.0 / kDeviceCx, my = kMillimetersCy * 100.0 / kDeviceCy;
  std::string emf;
  PutU32To(emf, EMR_HEADER);
  PutU32To(emf, kHeaderSize);
  for (int32_t v : {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom}) PutU32To(emf, uint32_t(v));
  for (double v : {bounds.Left * mx, bounds.Top * my, bounds.Right * mx, bounds.Bottom * my})
    PutU32To(emf, uint32_t(int32_t(std::lround(v))));
  PutU32To(emf, 0x464D4520);  // " EMF"
  PutU32To(emf, 0x10000);     // version
  PutU32To(emf, uint32_t(kHeaderSize + FRecords.size()));
  // FCount already includes the end record; the header is added here because it does not pass
  // through Finish.
  PutU32To(emf, FCount + 1);
  PutU32To(emf, kHandles);  // 16-bit handle count, then the reserved 16 bits
  for (int i = 0; i < 3; ++i) PutU32To(emf, 0);  // no description, no palette
  for (int32_t v : {kDeviceCx, kDeviceCy, kMillimetersCx, kMillimetersCy}) PutU32To(emf, uint32_t(v));
  for (int i = 0; i < 3; ++i) PutU32To(emf, 0);  // no pixel format, no OpenGL
  // The device size once more, in micrometres.
  PutU32To(emf, kMillimetersCx * 1000);
  PutU32To(emf, kMillimetersCy * 1000);
  emf += FRecords;
  FRecords.clear();
  // Checks the bytes before replacing anything, so a rejected picture throws and leaves the
  // metafile's old contents in place.
  FMetafile->LoadFromBytes(emf);
}

// ---- objects ---------------------------------------------------------------

uint32_t TMetafileCanvas::NextSlot(int kind) {
  // Each kind alternates between two slots, so the new object is selected
  // before the old one is deleted.
  const uint32_t base = 1 + 2 * uint32_t(kind);
  // Brushes (kind 1) have base 3 and go 3, 4, 3 and so on. An FSlot of 0 means no object yet and
  // yields the base.
  return FSlot[kind] == base ? base + 1 : base;
}

void TMetafileCanvas::SetPen(const TEmfPen& pen) {
  if (FClosed) return;
  const uint32_t slot = NextSlot(0);
  // Bits above the low four, such as end caps and joins, need the extended record.
  const bool extended = (pen.Style & ~0xFu) != 0;
  Begin(extended ? EMR_EXTCREATEPEN : EMR_CREATEPEN);
  Put32(slot);
  if (extended) {
    for (int i = 0; i < 4; ++i) Put32(0);  // no pattern bitmap
    Put32(pen.Style);
    PutI32(pen.Width);
    // The low four bits are the dash style; a null pen gets a null brush as well.
    Put32(pen.Style % 16 == PS_NULL ? BS_NULL : BS_SOLID);
    Put32(uint32_t(pen.Color) & 0xFFFFFF);
    Put32(0);  // hatch
    Put32(0);  // no custom dashes
  } else {
    Put32(pen.Style);
    PutI32(pen.Width);
    // The plain pen's width is stored as a point, whose y is unused.
    PutI32(0);
    Put32(uint32_t(pen.Color) & 0xFFFFFF);
  }
  Finish();
  Simple(EMR_SELECTOBJECT, {int32_t(slot)});
  // The old pen goes only once the new one is selected, which frees its slot for the next SetPen.
  if (FSlot[0] != 0) Simple(EMR_DELETEOBJECT, {int32_t(FSlot[0])});
  FSlot[0] = slot;
  // A pen of width 0 still draws a one-pixel line, so the margin given to Touch is at least 1.
  FPenWidth = std::max(pen.Width, 1);
}

void TMetafileCanvas::SetBrush(const TEmfBrush& brush) {
  if (FClosed) return;
  const uint32_t slot = NextSlot(1);
  Simple(EMR_CREATEBRUSHINDIRECT, {int32_t(slot), int32_t(brush.Style), int32_t(uint32_t(brush.Color) & 0xFFFFFF),
                                   int32_t(brush.Hatch)});
  Simple(EMR_SELECTOBJECT, {int32_t(slot)});
  if (FSlot[1] != 0) Simple(EMR_DELETEOBJECT, {int32_t(FSlot[1])});
  FSlot[1] = slot;
}

void TMetafileCanvas::SetFont(const TEmfLogFont& font) {
  if (FClosed) return;
  const uint32_t slot = NextSlot(2);
  Begin(EMR_EXTCREATEFONTINDIRECTW);
  Put32(slot);
  for (int32_t v : {font.Height, font.Width, font.Escapement, font.Orientation, font.Weight}) PutI32(v);
  for (uint8_t b : {font.Italic, font.Underline, font.StrikeOut, font.CharSet, font.OutPrecision, font.ClipPrecision,
                    font.Quality, font.PitchAndFamily})
    FRecords += char(b);
  // The name field is always 32 units; at most 31 come from the name, so the last one stays zero
  // as terminator.
  for (size_t i = 0; i < 32; ++i) {
    const char16_t c = i < std::min<size_t>(font.FaceName.size(), 31) ? font.FaceName[i] : u'\0';
    FRecords += char(c & 0xFF);
    FRecords += char(c >> 8);
  }
  Finish();
  Simple(EMR_SELECTOBJECT, {int32_t(slot)});
  if (FSlot[2] != 0) Simple(EMR_DELETEOBJECT, {int32_t(FSlot[2])});
  FSlot[2] = slot;
  FFont = font;
  // Drops the measuring face of the previous font; Advances opens the new one when text next needs
  // it.
  FMeasure.reset();
}

// Returns one advance per UTF-16 unit in logical units, or an empty list when the font cannot be
// opened, in which case TextOut writes no spacing.
std::vector<int32_t> TMetafileCanvas::Advances(const std::u16string& text, size_t count) {
  // Widths from the face at an em of 10000 units, scaled to the font's em.
  constexpr int32_t kMeasureEm = 10000;
  try {
    if (!FMeasure) {
      TEmfLogFont measure = FFont;
      // A negative height is the em itself and zero stands for 12. A positive height is the
      // character cell, so the em has to be asked of the opened font.
      double em = std::abs(double(FFont.Height));
      if (FFont.Height == 0) em = 12;
      if (FFont.Height > 0) em = TFontHandle::Create(FFont)->EmHeight();
      measure.Height = -kMeasureEm;
      measure.Width = 0;
      FMeasure = std::shared_ptr<TFontHandle>(TFontHandle::Create(measure).release());
      // For an em of 16 the scale is 0.0016, so a measured width of 5000 becomes 8.
      FMeasureScale = em / kMeasureEm;
    }
  } catch (const EFolium&) {
    return {};
  }
  std::vector<int32_t> advances(count);
  double at = 0;
  for (size_t i = 0; i < count; ++i) {
    int32_t width = 0;
    if (!FMeasure->GetCharWidth(text[i], width)) width = kMeasureEm;
    const double next = at + width * FMeasureScale;
    // Rounds positions rather than widths, so errors do not add up: three widths of 2.4 end at
    // 2.4, 4.8 and 7.2, giving 2, 3, 2 and a total of 7 instead of 6.
    advances[i] = int32_t(std::lround(next) - std::lround(at));
    at = next;
  }
  return advances;
}

// FSlot stays as it is: the canvas's own object still exists and is deleted by the next Set call
// of its kind.
void TMetafileCanvas::SelectStockObject(uint32_t which) { Simple(EMR_SELECTOBJECT, {int32_t(which | kStockObject)}); }
void TMetafileCanvas::SetTextColor(TColor color) { Simple(EMR_SETTEXTCOLOR, {int32_t(uint32_t(color) & 0xFFFFFF)}); }
void TMetafileCanvas::SetBkMode(uint32_t mode) { Simple(EMR_SETBKMODE, {int32_t(mode)}); }
void TMetafileCanvas::SetPolyFillMode(uint32_t mode) { Simple(EMR_SETPOLYFILLMODE, {int32_t(mode)}); }
void TMetafileCanvas::SetArcDirection(uint32_t direction) { Simple(EMR_SETARCDIRECTION, {int32_t(direction)}); }

// ---- mapping -----------------------------------------------------------------

void TMetafileCanvas::SetMapMode(uint32_t mode) { Simple(EMR_SETMAPMODE, {int32_t(mode)}); }
void TMetafileCanvas::SetWindowOrg(int32_t x, int32_t y) { Simple(EMR_SETWINDOWORGEX, {x, y}); }
void TMetafileCanvas::SetWindowExt(int32_t cx, int32_t cy) { Simple(EMR_SETWINDOWEXTEX, {cx, cy}); }
void TMetafileCanvas::SetViewportOrg(int32_t x, int32_t y) { Simple(EMR_SETVIEWPORTORGEX, {x, y}); }
void TMetafileCanvas::SetViewportExt(int32_t cx, int32_t cy) { Simple(EMR_SETVIEWPORTEXTEX, {cx, cy}); }

void TMetafileCanvas::SetWorldTransform(const TXForm& xform) {
  if (FClosed) return;
  Begin(EMR_SETWORLDTRANSFORM);
  PutXForm(xform);
  Finish();
  FWorld = xform;
}

void TMetafileCanvas::ModifyWorldTransform(const TXForm& xform, uint32_t mode) {
  if (FClosed) return;
  Begin(EMR_MODIFYWORLDTRANSFORM);
  PutXForm(xform);
  Put32(mode);
  Finish();
  // Keep the bounds' idea of the transform in step (the player is the authority).
  const TXForm& w = FWorld;
  // Applies a first, then b: a shift of 10 followed by a scale of 2 gives eDx = 20. A left
  // multiply therefore puts the new transform before the current one, a right multiply after it.
  auto then = [](const TXForm& a, const TXForm& b) {
    return TXForm{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
                  a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
                  a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
  };
  if (mode == MWT_IDENTITY) FWorld = TXForm{};
  else if (mode == MWT_LEFTMULTIPLY) FWorld = then(xform, w);
  else if (mode == MWT_RIGHTMULTIPLY) FWorld = then(w, xform);
  else if (mode == MWT_SET) FWorld = xform;
}

void TMetafileCanvas::SaveDC() {
  Simple(EMR_SAVEDC, {});
  FSavedWorld.push_back(FWorld);
}

void TMetafileCanvas::RestoreDC(int32_t which) {
  Simple(EMR_RESTOREDC, {which});
  // Negative values count back from the latest save, positive ones from the first, starting at 1:
  // with three saves, -1 means index 2 and 1 means index 0. The restored level and those above it
  // are dropped; a value out of range leaves the mirrored transform alone.
  const int64_t level = which < 0 ? int64_t(FSavedWorld.size()) + which : int64_t{which} - 1;
  if (which == 0 || level < 0 || level >= int64_t(FSavedWorld.size())) return;
  FWorld = FSavedWorld[size_t(level)];
  FSavedWorld.resize(size_t(level));
}

// ---- shapes ----------------------------------------------------------------

void TMetafileCanvas::MoveTo(int32_t x, int32_t y) { Simple(EMR_MOVETOEX, {x, y}); }

void TMetafileCanvas::LineTo(int32_t x, int32_t y) {
  Simple(EMR_LINETO, {x, y});
  Touch(x, y, FPenWidth);
}

// Touches all four corners, since two are not enough under rotation: turned by 45 degrees, (0, 0)
// and (10, 10) both land at x = 0 while the other two reach about 7 to each side.
void TMetafileCanvas::Box(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b) {
  Simple(type, {l, t, r, b});
  Touch(l, t, FPenWidth);
  Touch(r, b, FPenWidth);
  Touch(l, b, FPenWidth);
  Touch(r, t, FPenWidth);
}

void TMetafileCanvas::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { Box(EMR_RECTANGLE, l, t, r, b); }
void TMetafileCanvas::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { Box(EMR_ELLIPSE, l, t, r, b); }

void TMetafileCanvas::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch) {
  Simple(EMR_ROUNDRECT, {l, t, r, b, cw, ch});
  Touch(l, t, FPenWidth);
  Touch(r, b, FPenWidth);
  Touch(l, b, FPenWidth);
  Touch(r, t, FPenWidth);
}

// Takes the box of the whole ellipse, which may exceed the arc. The last two points only give the
// directions where the arc starts and ends, so they are not touched.
void TMetafileCanvas::ArcRecord(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x3, int32_t y3,
                                int32_t x4, int32_t y4) {
  Simple(type, {l, t, r, b, x3, y3, x4, y4});
  Touch(l, t, FPenWidth);
  Touch(r, b, FPenWidth);
  Touch(l, b, FPenWidth);
  Touch(r, t, FPenWidth);
}

void TMetafileCanvas::Arc(int32_t l, int32_t t, int32_t r, int32_t b, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  ArcRecord(EMR_ARC, l, t, r, b, x3, y3, x4, y4);
}
void TMetafileCanvas::Chord(int32_t l, int32_t t, int32_t r, int32_t b, int32_t x3, int32_t y3, int32_t x4,
                            int32_t y4) {
  ArcRecord(EMR_CHORD, l, t, r, b, x3, y3, x4, y4);
}
void TMetafileCanvas::Pie(int32_t l, int32_t t, int32_t r, int32_t b, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  ArcRecord(EMR_PIE, l, t, r, b, x3, y3, x4, y4);
}

void TMetafileCanvas::Poly(uint32_t type, const std::vector<TEmfPoint>& points) {
  if (FClosed) return;
  Begin(type);
  // The record's own box holds the untransformed points and stays empty when there are none. For
  // Bézier curves the control points are enough, as the curve lies within their hull.
  int32_t l = 0, t = 0, r = -1, b = -1;
  if (!points.empty()) {
    l = r = points[0].X;
    t = b = points[0].Y;
    for (const TEmfPoint& p : points) {
      l = std::min(l, p.X);
      r = std::max(r, p.X);
      t = std::min(t, p.Y);
      b = std::max(b, p.Y);
      Touch(p.X, p.Y, FPenWidth);
    }
  }
  PutRect(l, t, r, b);
  Put32(uint32_t(points.size()));
  for (const TEmfPoint& p : points) {
    PutI32(p.X);
    PutI32(p.Y);
  }
  Finish();
}

void TMetafileCanvas::Polygon(const std::vector<TEmfPoint>& points) { Poly(EMR_POLYGON, points); }
void TMetafileCanvas::Polyline(const std::vector<TEmfPoint>& points) { Poly(EMR_POLYLINE, points); }
void TMetafileCanvas::PolyBezier(const std::vector<TEmfPoint>& points) { Poly(EMR_POLYBEZIER, points); }

void TMetafileCanvas::BeginPath() { Simple(EMR_BEGINPATH, {}); }
void TMetafileCanvas::EndPath() { Simple(EMR_ENDPATH, {}); }
void TMetafileCanvas::CloseFigure() { Simple(EMR_CLOSEFIGURE, {}); }
void TMetafileCanvas::AbortPath() { Simple(EMR_ABORTPATH, {}); }
// The record's box is left empty; the calls that built the path have already widened the picture's
// bounds.
void TMetafileCanvas::FillPath() { Simple(EMR_FILLPATH, {0, 0, -1, -1}); }
void TMetafileCanvas::StrokePath() { Simple(EMR_STROKEPATH, {0, 0, -1, -1}); }
void TMetafileCanvas::StrokeAndFillPath() { Simple(EMR_STROKEANDFILLPATH, {0, 0, -1, -1}); }

// ---- text, bitmaps, comments -------------------------------------------------

void TMetafileCanvas::TextOut(int32_t x, int32_t y, const std::u16string& text) {
  if (FClosed) return;
  // Bounds: a rough box of the text (average advance of half the height), the
  // same estimate the bounds of the whole picture use.
  const int32_t count = int32_t(std::min<size_t>(text.size(), 1u << 20));
  Begin(EMR_EXTTEXTOUTW);
  PutRect(x, y, x + count * 8, y + 16);
  Put32(1);  // compatible graphics mode
  PutF32(0);
  PutF32(0);
  PutI32(x);
  PutI32(y);
  Put32(uint32_t(count));
  // 8 bytes of type and size, 16 of bounds, 12 of mode and scales, 24 of position, count, string
  // offset and options, then 16 of rectangle and 4 for offDx: change these fields and 76 changes
  // too.
  Put32(76);  // the string follows the fixed fields
  Put32(0);   // options
  PutRect(0, 0, -1, -1);
  const size_t dxAt = FRecords.size();
  Put32(0);  // offDx, patched below
  for (int32_t i = 0; i < count; ++i) {
    FRecords += char(text[size_t(i)] & 0xFF);
    FRecords += char(text[size_t(i)] >> 8);
  }
  while ((FRecords.size() - FRecordStart) % 4 != 0) FRecords += '\0';
  const std::vector<int32_t> advances = Advances(text, size_t(count));
  if (!advances.empty()) {
    // The offset counts from the record's start and must follow the padding: 3 characters end at
    // 82, so the advances begin at 84. Without advances it remains 0.
    PatchU32(FRecords, dxAt, uint32_t(FRecords.size() - FRecordStart));
    for (int32_t advance : advances) PutI32(advance);
  }
  Finish();
  Touch(x, y);
  Touch(x + count * 8.0, y + 16.0);
}

void TMetafileCanvas::StretchDraw(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& bitmap) {
  if (FClosed || bitmap.Empty()) return;
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  // Rows are padded to 4 bytes: 5 pixels take 15 bytes, stored as 16.
  const uint32_t rowBytes = (uint32_t(w) * 3 + 3) & ~3u;
  const uint32_t bitsSize = rowBytes * uint32_t(h);
  Begin(EMR_STRETCHDIBITS);
  PutRect(x, y, x + width - 1, y + height - 1);
  for (int32_t v : {x, y, 0, 0, w, h}) PutI32(v);
  // The fixed fields end at byte 80 and the 40-byte bitmap header follows, which puts the pixels
  // at 120.
  Put32(80);             // offBmiSrc
  Put32(40);             // cbBmiSrc
  Put32(120);            // offBitsSrc
  Put32(bitsSize);       // cbBitsSrc
  Put32(0);              // DIB_RGB_COLORS
  Put32(0x00CC0020);     // SRCCOPY
  PutI32(width);
  PutI32(height);
  // BITMAPINFOHEADER: bottom-up, 24 bits, uncompressed.
  for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) Put32(v);
  // Planes and bits per pixel are 16-bit fields, so they are written bytewise, low byte first.
  FRecords += char(1);
  FRecords += char(0);
  FRecords += char(24);
  FRecords += char(0);
  for (uint32_t v : {0u, bitsSize, 0u, 0u, 0u, 0u}) Put32(v);
  // The positive height in the header means bottom-up, so the last row goes first.
  for (int32_t row = h - 1; row >= 0; --row) {
    FRecords.append(reinterpret_cast<const char*>(bitmap.ScanLine(row)), size_t(w) * 3);
    FRecords.append(rowBytes - size_t(w) * 3, '\0');
  }
  Finish();
  Touch(x, y);
  Touch(double(x) + width, double(y) + height);
}

void TMetafileCanvas::Comment(std::string_view data) {
  if (FClosed) return;
  Begin(EMR_GDICOMMENT);
  // The length without padding, so a reader can tell the data from the zeros Finish may add.
  Put32(uint32_t(data.size()));
  FRecords += data;
  Finish();
}

}  // namespace folium

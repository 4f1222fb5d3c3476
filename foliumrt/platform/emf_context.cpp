/*
 * Plays enhanced metafile records into an in-memory drawing context without painting anything.
 * EnumMetafile resets the context from the picture's header and hands the records one by one to a
 * callback; PlayMetafile's callback passes them on to PlayRecord, which finds a step in a table,
 * runs it and then refreshes the combined transform. Steps change the current state, the object
 * table or the path, and shapes leave points only between BeginPath and EndPath. Each point is
 * stored in logical and in target units, so a path survives later transform changes. Reset has to
 * run before the records, because the object table and the placement come from the header.
 */
#include "platform/emf_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include <folium/platform/bitmap.h>

namespace folium {

namespace {

constexpr double kPi = std::numbers::pi;
// SAVEDC without RESTOREDC costs memory per record; no real picture nests this deep.
constexpr size_t kMaxSaveLevel = 4096;
// A path this long is no drawing anyone made; refusing it keeps memory bounded.
constexpr size_t kMaxPathPoints = size_t{1} << 22;
// An angle arc may wind round several times; beyond this the extra turns add nothing.
constexpr double kMaxSweepDegrees = 360.0 * 4;
// Monochrome pattern brushes up to this side tile as patterns; larger ones
// (no producer makes them) fill with their average colour.
constexpr int32_t kMaxPatternSide = 256;
// The format's record types run from 1 to 122: one playback step each at most.
constexpr uint32_t kRecordTypes = 128;

std::string Num(int64_t v) { return std::to_string(v); }

// Drops the top byte so that colours compare as plain 24-bit values, with red in the lowest byte.
TColor ReadColor(TByteReader& r) { return static_cast<TColor>(r.U32LE() & 0x00FFFFFF); }

TEmfSize ReadSize(TByteReader& r) {
  TEmfSize s;
  s.Cx = r.I32LE();
  s.Cy = r.I32LE();
  return s;
}

// All six floats are read before any check, so the reader stands on the next field even when the
// result is false. PlayModifyWorldTransform relies on this to read its mode afterwards.
bool ReadXForm(TByteReader& r, TXForm& x) {
  x.eM11 = r.F32LE();
  x.eM12 = r.F32LE();
  x.eM21 = r.F32LE();
  x.eM22 = r.F32LE();
  x.eDx = r.F32LE();
  x.eDy = r.F32LE();
  for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
    if (!std::isfinite(v)) return false;
  return x.eM11 * x.eM22 - x.eM12 * x.eM21 != 0.0f;  // the platform refuses singular transforms too
}

// Rounds halves away from zero (2.5 to 3, -2.5 to -3) and saturates instead of overflowing. The
// range tests come first, so the rounded value fits even where long has 32 bits.
int32_t RoundToInt(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;  // also NaN
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(std::lround(v));
}

// Boxes take both edges as the inner pixels of the shape: the right and bottom
// edges are one unit in, as the platform's compatible graphics mode draws them.
TMetafileRect InnerBox(TMetafileRect box) {
  // The edges are put in order first, so that the shrinking below takes the unit off the larger
  // one: left 10, right 0 becomes 0 to 9.
  if (box.Left > box.Right) std::swap(box.Left, box.Right);
  if (box.Top > box.Bottom) std::swap(box.Top, box.Bottom);
  // An edge pair that already coincides stays as it is. Otherwise the box would turn inside out
  // and the radii derived from it would be negative.
  if (box.Right > box.Left) --box.Right;
  if (box.Bottom > box.Top) --box.Bottom;
  return box;
}

}  // namespace

TEmfContext::TEmfContext() {
  // These defaults describe square pixels: 508 mm over 1920 and 381 mm over 1440 both give about
  // 0.2646 mm a pixel.
  FHeader.Device = {1920, 1440};
  FHeader.Millimeters = {508, 381};
  // One handle leaves just slot 0, which CheckedIndex refuses, so no object index is valid until
  // Reset gets a real header.
  FHeader.Handles = 1;
  Reset(FHeader, TMetafileRect{0, 0, 1, 1});
}

void TEmfContext::Reset(const TEmfHeader& header, const TMetafileRect& target) {
  FHeader = header;
  // The state has to be replaced before the stock objects are selected, because StockObject writes
  // the pen, brush and font into it.
  FState = TState{};
  StockObject(BLACK_PEN);
  StockObject(WHITE_BRUSH);
  StockObject(SYSTEM_FONT);
  FSaved.clear();
  // The slots start empty. The cap bounds the allocation whatever handle count the header claims,
  // and the extra one allows for the unused slot 0.
  FObjects.assign(std::min<uint32_t>(header.Handles, kMaxEmfHandles + 1), std::nullopt);
  FPath.clear();
  FPathOpen = false;
  FFigureOpen = false;
  // Reference device pixels are 0.01 mm * (mm * 100 / pixels) each; the frame's
  // extent in 0.01 mm then spans the target less one unit.
  const double mx = double(header.Millimeters.Cx) * 100.0 / header.Device.Cx;
  const double my = double(header.Millimeters.Cy) * 100.0 / header.Device.Cy;
  const double frameW = double(header.Frame.Right) - header.Frame.Left;
  const double frameH = double(header.Frame.Bottom) - header.Frame.Top;
  // A frame without width or height cannot be scaled: one pixel per target unit then.
  const double fx = frameW != 0 ? (double(target.Right) - target.Left - 1) / frameW : 1.0 / mx;
  const double fy = frameH != 0 ? (double(target.Bottom) - target.Top - 1) / frameH : 1.0 / my;
  // Maps device pixels to target units. With 508 mm over 1920 pixels, a frame 25400 wide and a
  // target 961 wide, the scale is 26.458 * 960 / 25400 = 1. The half unit puts whole device
  // coordinates in the middle of target units: the frame's left edge lands at target.Left + 0.5
  // and its right edge at target.Right - 0.5.
  FPlacement = TMatrix{mx * fx, 0, 0, my * fy, target.Left - header.Frame.Left * fx + 0.5,
                       target.Top - header.Frame.Top * fy + 0.5};
  UpdateTransform();
}

// ---- transforms ----------------------------------------------------------

namespace {

// The matrix that applies first, then second.
template <typename M>
M Then(const M& first, const M& second) {
  // Points are row vectors: x' = x * A + y * C + E and y' = x * B + y * D + F. The order matters:
  // a shift by 5 followed by a doubling gives E = 5 * 2 = 10, while the doubling followed by the
  // shift gives E = 5.
  M m;
  m.A = first.A * second.A + first.B * second.C;
  m.B = first.A * second.B + first.B * second.D;
  m.C = first.C * second.A + first.D * second.C;
  m.D = first.C * second.B + first.D * second.D;
  m.E = first.E * second.A + first.F * second.C + second.E;
  m.F = first.E * second.B + first.F * second.D + second.F;
  return m;
}

}  // namespace

// Maps logical page units to device pixels, taking the window origin to the viewport origin. With
// window extent 1000, viewport extent 500, window origin 100 and viewport origin 20, the scale is
// 0.5 and the offset 20 - 50 = -30, so 100 lands on 20. A zero window extent falls back to scale 1
// instead of dividing by zero.
TEmfContext::TMatrix TEmfContext::PageMatrix() const {
  const TState& s = FState;
  const double sx = s.WindowExt.Cx != 0 ? double(s.ViewportExt.Cx) / s.WindowExt.Cx : 1.0;
  const double sy = s.WindowExt.Cy != 0 ? double(s.ViewportExt.Cy) / s.WindowExt.Cy : 1.0;
  return TMatrix{sx, 0, 0, sy, s.ViewportOrg.X - s.WindowOrg.X * sx, s.ViewportOrg.Y - s.WindowOrg.Y * sy};
}

// Chains world, page and placement into the matrix AddPoint uses. The generation number identifies
// that matrix, and stored points carry it so that GetPath can tell whether the transform has
// changed since they were drawn.
void TEmfContext::UpdateTransform() {
  const TXForm& w = FState.World;
  const TMatrix world{w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy};
  const TMatrix full = Then(Then(world, PageMatrix()), FPlacement);
  // An unchanged matrix keeps its generation, so points drawn before a record that changed nothing
  // still read back exactly. The test for 0 forces the first call to count up, which leaves 0 free
  // as the mark PlayFlattenPath gives to points of mixed origin.
  if (full.A != FFull.A || full.B != FFull.B || full.C != FFull.C || full.D != FFull.D || full.E != FFull.E ||
      full.F != FFull.F || FGeneration == 0) {
    FFull = full;
    ++FGeneration;
  }
}

// Returns the whole chain from logical to target units, page mapping and placement included, not
// just the world matrix held in the state. The values narrow from double to float here.
TXForm TEmfContext::GetWorldTransform() const {
  return TXForm{float(FFull.A), float(FFull.B), float(FFull.C), float(FFull.D), float(FFull.E), float(FFull.F)};
}

// Runs after each change of extents in isotropic mode. Only the viewport shrinks, and the shrunk
// extent is stored, so a later window change starts from it and not from the extent the record
// gave.
void TEmfContext::ApplyIsotropic() {
  if (FState.MapMode != MM_ISOTROPIC) return;
  TState& s = FState;
  if (s.WindowExt.Cx == 0 || s.WindowExt.Cy == 0 || s.ViewportExt.Cx == 0 || s.ViewportExt.Cy == 0) return;
  // One logical unit is as wide as it is high: the larger scale shrinks to the smaller.
  const double sx = std::abs(double(s.ViewportExt.Cx) / s.WindowExt.Cx);
  const double sy = std::abs(double(s.ViewportExt.Cy) / s.WindowExt.Cy);
  if (sx > sy) {
    // Window 100 x 100 with viewport 300 x 200 has scales 3 and 2, so the viewport width becomes
    // 100 * 2 = 200. The sign is carried over because a negative extent mirrors the axis.
    const double cx = std::copysign(std::abs(double(s.WindowExt.Cx)) * sy, double(s.ViewportExt.Cx));
    s.ViewportExt.Cx = RoundToInt(cx);
  } else if (sy > sx) {
    const double cy = std::copysign(std::abs(double(s.WindowExt.Cy)) * sx, double(s.ViewportExt.Cy));
    s.ViewportExt.Cy = RoundToInt(cy);
  }
}

// ---- objects ---------------------------------------------------------------

void TEmfContext::StockObject(uint32_t which) {
  // Stock objects go straight into the state and take no slot in the handle table. The two lambdas
  // replace the whole selected object, so nothing of an earlier pen or brush, such as a dash list
  // or pattern cells, lingers.
  TObject o;
  auto brush = [&](uint32_t style, TColor color) {
    o.Kind = TObject::TKind::Brush;
    o.Brush = TEmfBrush{style, color, 0};
    FState.Brush = o;
  };
  auto pen = [&](uint32_t style, TColor color) {
    o.Kind = TObject::TKind::Pen;
    o.Pen = TEmfPen{style, 0, color};
    FState.Pen = o;
  };
  switch (which) {
    // DC_BRUSH and DC_PEN take their default colours, white and black.
    case WHITE_BRUSH: case DC_BRUSH: brush(BS_SOLID, clWhite); break;
    case LTGRAY_BRUSH: brush(BS_SOLID, 0xC0C0C0); break;
    case GRAY_BRUSH: brush(BS_SOLID, 0x808080); break;
    case DKGRAY_BRUSH: brush(BS_SOLID, 0x404040); break;
    case BLACK_BRUSH: brush(BS_SOLID, clBlack); break;
    case NULL_BRUSH: brush(BS_NULL, clBlack); break;
    case WHITE_PEN: pen(PS_SOLID, clWhite); break;
    case BLACK_PEN: case DC_PEN: pen(PS_SOLID, clBlack); break;
    case NULL_PEN: pen(PS_NULL, clBlack); break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT:
      FState.Font = TEmfLogFont{};
      FState.Font.Height = 16;
      FState.Font.PitchAndFamily = 1;
      FState.Font.FaceName = u"Courier New";
      break;
    case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT: case DEFAULT_GUI_FONT:
      FState.Font = TEmfLogFont{};
      FState.Font.Height = 16;
      FState.Font.Weight = which == SYSTEM_FONT ? 700 : 400;
      FState.Font.PitchAndFamily = 2;
      FState.Font.FaceName = u"Arial";
      break;
    default: break;  // palettes and unknown stock objects change nothing painted
  }
}

// Valid indices run from 1 to the table size less one; slot 0 is never handed out. With a table of
// 3, indices 1 and 2 pass. Callers use the result as a subscript without another test.
uint32_t TEmfContext::CheckedIndex(const TEmfRecord& record, uint32_t index) const {
  if (index == 0 || index >= FObjects.size())
    record.Fail("uses object index " + Num(index) + " outside the handle table of " + Num(FObjects.size()));
  return index;
}

// Overwrites whatever the slot held and checks no bounds, so the index has to come from
// CheckedIndex.
void TEmfContext::Store(uint32_t index, TObject object) { FObjects[index] = std::move(object); }

// Selecting copies the object into the state. Deleting or refilling the slot later therefore
// leaves the selected pen, brush or font as it was, and a saved state does not depend on the
// handle table.
void TEmfContext::Select(uint32_t index) {
  const auto& slot = FObjects[index];
  if (!slot) return;  // nothing there: the platform ignores the selection
  switch (slot->Kind) {
    case TObject::TKind::Pen: FState.Pen = *slot; break;
    case TObject::TKind::Brush: FState.Brush = *slot; break;
    case TObject::TKind::Font: FState.Font = slot->Font; break;
    case TObject::TKind::Palette: break;
  }
}

// Returns false and leaves the argument untouched when no pen is selected. Reset selects the stock
// black pen, so a freshly reset context has one. GetCurrentBrush works the same way.
bool TEmfContext::GetCurrentPen(TEmfPen& pen) const {
  if (!FState.Pen) return false;
  pen = FState.Pen->Pen;
  return true;
}

// Produces two views of a pattern: the cells for tiling, if it is monochrome and small enough, and
// the ink share and average colour for filling it flat.
TEmfBrush TEmfContext::PatternBrush(const TEmfRecord& record) {
  // The early returns hand this starting value back. As long as it counts as monochrome, its ink
  // of 0.5 makes GetFillColor mix text and background colour evenly.
  TEmfBrush brush{record.Type == EMR_CREATEMONOBRUSH ? BS_PATTERN : BS_DIBPATTERN, clBlack, 0, true, 0.5};
  // Type, size, object index and colour usage fill the first 16 bytes of the record; the offsets
  // and sizes of the bitmap's parts follow.
  const emf::TDibRef dib = emf::DibAt(record, 16);
  const TByteReader info(dib.Info, "EMF pattern");
  if (!info.Has(0, 40)) return brush;
  const uint32_t headerSize = info.U32LEAt(0);
  // Offset 14 of the bitmap header holds the bits per pixel. A one-bit bitmap counts as monochrome
  // even when it arrives as a DIB pattern, so it takes the text and background colours too.
  brush.Mono = brush.Style == BS_PATTERN || info.U16LEAt(14) == 1;
  TBitmap pattern;
  try {
    // The padded copy has to outlive the load, because LoadFromDib gets a view of it.
    const std::string padded = CompleteColourTable(dib.Info);
    pattern.LoadFromDib(padded.empty() ? dib.Info : std::string_view(padded), dib.Bits);
  } catch (const EFormatError&) {
    return brush;  // a pattern that cannot be read fills half and half
  }
  const int64_t pixels = int64_t{pattern.GetWidth()} * pattern.GetHeight();
  if (pixels == 0) return brush;
  // The 0 bits of a monochrome pattern show the first colour of its table.
  TColor first = clBlack;
  // The table entry stores blue, green, red, while TColor keeps red in the low byte, hence the
  // reversed order. When the entry does not fit, black stands in, the same value
  // CompleteColourTable pads with.
  if (info.Has(headerSize, 3))
    first = TColor(info.Data()[headerSize + 2] | (info.Data()[headerSize + 1] << 8) | (info.Data()[headerSize] << 16));
  int64_t ink = 0;
  double red = 0, green = 0, blue = 0;
  // Patterns small enough to tile keep their cells.
  const bool tiles = brush.Mono && pattern.GetWidth() <= kMaxPatternSide && pattern.GetHeight() <= kMaxPatternSide;
  auto cells = std::make_shared<std::vector<uint8_t>>();
  if (tiles) cells->reserve(size_t(pixels));
  for (int32_t y = 0; y < pattern.GetHeight(); ++y) {
    const uint8_t* row = pattern.ScanLine(y);
    for (int32_t x = 0; x < pattern.GetWidth(); ++x, row += 3) {
      blue += row[0];
      green += row[1];
      red += row[2];
      // The loaded rows hold three bytes a pixel in blue, green, red order, so the original bits
      // are recovered by comparing colours. If both table colours are equal, every pixel counts as
      // ink.
      const bool fore = TColor(row[2] | (row[1] << 8) | (row[0] << 16)) == first;
      ink += fore;
      if (tiles) cells->push_back(fore);
    }
  }
  if (tiles) {
    brush.PatternWidth = pattern.GetWidth();
    brush.PatternHeight = pattern.GetHeight();
    // The cells sit behind a shared pointer, so the copies of the brush made by selecting it and
    // by SAVEDC share them.
    brush.PatternInk = std::move(cells);
  }
  // An 8 x 8 pattern with 16 ink pixels gets 16 / 64 = 0.25. A monochrome brush is mixed by this
  // share, while the average colour below serves the coloured ones.
  brush.Ink = double(ink) / double(pixels);
  brush.Color = TColor(std::lround(red / pixels) | (std::lround(green / pixels) << 8) | (std::lround(blue / pixels) << 16));
  return brush;
}

// Gives one flat colour for callers that do not tile. Hatches and monochrome patterns are blended
// with the background by their ink share; other styles return the brush colour, BS_NULL included,
// so the caller has to test for a hollow brush itself.
TColor TEmfContext::GetFillColor(const TEmfBrush& brush) const {
  double ink = 0;
  TColor fore = brush.Color;
  if (brush.Style == BS_HATCHED) {
    // Share of the 8 x 8 cell the hatch lines cover.
    static constexpr double kHatchInk[6] = {8 / 64.0, 8 / 64.0, 8 / 64.0, 8 / 64.0, 15 / 64.0, 16 / 64.0};
    // The upright and level hatches cover 8 of 64 pixels. The cross shares one pixel, so 8 + 8 - 1
    // = 15, while the diagonal cross shares none and has 16. An unknown hatch number fills solid.
    ink = brush.Hatch < 6 ? kHatchInk[brush.Hatch] : 1;
  } else if ((brush.Style == BS_PATTERN || brush.Style == BS_DIBPATTERN) && brush.Mono) {
    ink = brush.Ink;
    fore = FState.TextColor;
  } else {
    return brush.Color;
  }
  // What lies beneath a transparent brush is not known here, so the gaps count as white.
  const TColor back = FState.BkMode == 1 ? clWhite : FState.BkColor;  // 1: transparent
  // Mixes one channel in place. A black horizontal hatch over white gives 255 * (1 - 8 / 64) =
  // 223.125 in each channel, so 0xDFDFDF.
  auto mix = [&](int shift) {
    return uint32_t(std::lround(((fore >> shift) & 0xFF) * ink + ((back >> shift) & 0xFF) * (1 - ink))) << shift;
  };
  return TColor(mix(0) | mix(8) | mix(16));
}

// Fills in a tile for the brush, or returns false when the caller should use GetFillColor instead.
// The cases that return false are decided before anything is written to the pattern.
bool TEmfContext::GetBrushPattern(const TEmfBrush& brush, TEmfBrushPattern& pattern) const {
  // The platform's 8 x 8 hatch cells, one byte a row, the leftmost pixel in the high bit.
  static constexpr uint8_t kHatches[6][8] = {
      {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal: down to the right
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal: up to the right
      {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
  };
  // Cells smaller than this many target units would only shimmer: the
  // average colour shows what the eye sees there.
  constexpr double kMinCell = 0.25;
  // The scale is target units per device pixel. At exactly 0.25 a hatch cell of 8 pixels still
  // spans 2 units and is tiled; below that on either axis the flat colour takes over.
  if (std::abs(FPlacement.A) < kMinCell || std::abs(FPlacement.D) < kMinCell) return false;
  if (brush.Style == BS_HATCHED && brush.Hatch < 6) {
    pattern.Width = pattern.Height = 8;
    pattern.Ink.resize(64);
    // Unpacks the bits to one byte a pixel, row after row. For the row 0x80, x = 0 shifts by 7 and
    // yields 1, so the leftmost pixel comes first.
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) pattern.Ink[y * 8 + x] = (kHatches[brush.Hatch][y] >> (7 - x)) & 1;
    pattern.Foreground = brush.Color;
  } else if ((brush.Style == BS_PATTERN || brush.Style == BS_DIBPATTERN) && brush.Mono && brush.PatternInk) {
    pattern.Width = brush.PatternWidth;
    pattern.Height = brush.PatternHeight;
    pattern.Ink = *brush.PatternInk;
    // Monochrome patterns take the text colour in force when they are used, not when the brush was
    // created, so the same brush can fill differently after a colour change.
    pattern.Foreground = FState.TextColor;
  } else {
    return false;
  }
  pattern.Background = FState.BkColor;
  pattern.Transparent = FState.BkMode == 1;
  // Cell (0, 0) covers the device pixel at the brush origin; device pixel
  // centres are the placement's integer points.
  const double ox = FState.BrushOrg.X - 0.5, oy = FState.BrushOrg.Y - 0.5;
  // Only the placement enters here, not the world or page transform: patterns stay pinned to
  // device pixels however the shape is transformed. With origin 0, scale 1 and offset 0.5 the
  // result is -0.5 + 0.5 = 0, so the first pixel covers target units 0 to 1.
  pattern.Cell = TXForm{float(FPlacement.A), 0, 0, float(FPlacement.D), float(FPlacement.A * ox + FPlacement.E),
                        float(FPlacement.D * oy + FPlacement.F)};
  return true;
}

bool TEmfContext::GetCurrentBrush(TEmfBrush& brush) const {
  if (!FState.Brush) return false;
  brush = FState.Brush->Brush;
  return true;
}

// ---- paths -----------------------------------------------------------------

void TEmfContext::BeginPath() {
  // A new bracket discards the points of the previous one. The current position stays, and the
  // first line drawn inside the bracket starts a figure there.
  FPath.clear();
  FPathOpen = true;
  FFigureOpen = false;
}

// Keeps the points for the record that will paint or clip with them. Without an open bracket it
// does nothing, so a stray record cannot disturb a finished path.
void TEmfContext::EndPath() {
  if (!FPathOpen) return;
  FPathOpen = false;
  FFigureOpen = false;
}

void TEmfContext::AbortPath() {
  FPath.clear();
  FPathOpen = false;
  FFigureOpen = false;
}

// Returns the finished path in today's logical units, rounded to integers, or nothing while the
// bracket is still open.
std::vector<TPathPoint> TEmfContext::GetPath() const {
  std::vector<TPathPoint> result;
  if (FPathOpen) return result;
  const TMatrix& m = FFull;
  const double det = m.A * m.D - m.B * m.C;
  result.reserve(FPath.size());
  for (const TStoredPoint& p : FPath) {
    // Points drawn under the current transform return their recorded coordinates without going
    // through the inverse. The same values serve when the current matrix has no inverse.
    double x = p.Lx, y = p.Ly;
    if (p.Generation != FGeneration && det != 0) {
      // Drawn under another transform: the target point seen through today's.
      const double dx = p.Tx - m.E, dy = p.Ty - m.F;
      // This is the inverse of the 2 x 2 part after the offset has been taken off. A point drawn
      // at 10 under scale 2 lies at target 20; if the scale is 4 by now and there is no offset, it
      // reads back as 5.
      x = (m.D * dx - m.C * dy) / det;
      y = (m.A * dy - m.B * dx) / det;
    }
    result.push_back(TPathPoint{RoundToInt(x), RoundToInt(y), p.Type});
  }
  return result;
}

// Returns the points where they fell when drawn, unrounded, whatever the transform has become
// since.
std::vector<TTargetPoint> TEmfContext::GetTargetPath() const {
  std::vector<TTargetPoint> result;
  if (FPathOpen) return result;
  result.reserve(FPath.size());
  for (const TStoredPoint& p : FPath) result.push_back(TTargetPoint{p.Tx, p.Ty, p.Type});
  return result;
}

// The shape methods add their points through here, and outside a bracket it does nothing. That
// lets the same shape code run in both cases: without a bracket only the current position changes.
void TEmfContext::AddPoint(double x, double y, uint8_t type) {
  if (!FPathOpen) return;
  if (FPath.size() >= kMaxPathPoints)
    throw EFormatError(TErrorCode::kLimitExceeded,
                       "Malformed EMF picture: a path of more than " + Num(int64_t{kMaxPathPoints}) + " points");
  const TMatrix& m = FFull;
  // Target coordinates use the matrix left by the previous record, because UpdateTransform runs
  // after each step. The logical pair stays in double, so the control points of arcs are not
  // rounded.
  FPath.push_back(TStoredPoint{x, y, m.A * x + m.C * y + m.E, m.B * x + m.D * y + m.F, FGeneration, type});
  FFigureOpen = true;
}

// The position is kept in whole logical units, also outside a bracket. A figure that is still open
// goes on from its unrounded last point; one started later begins at the rounded position.
void TEmfContext::SetPosition(double x, double y) { FState.Position = TEmfPoint{RoundToInt(x), RoundToInt(y)}; }

// Stores no point. The PT_MOVETO follows when something is drawn from the position, so a run of
// moves leaves no empty figures in the path.
void TEmfContext::MoveTo(double x, double y) {
  SetPosition(x, y);
  FFigureOpen = false;
}

// Starts a figure at the current position only if none is open. A move to (1, 2) with lines to (3,
// 4) and (5, 6) stores one PT_MOVETO and two PT_LINETO points.
void TEmfContext::LineFromCurrent(double x, double y) {
  if (!FFigureOpen) AddPoint(FState.Position.X, FState.Position.Y, PT_MOVETO);
  AddPoint(x, y, PT_LINETO);
  SetPosition(x, y);
}

// Closing sets a flag on the last point and adds none. The current position does not return to the
// figure's start, so a line that follows begins a new figure at that position.
void TEmfContext::CloseFigure() {
  if (FPathOpen && FFigureOpen && !FPath.empty()) FPath.back().Type |= PT_CLOSEFIGURE;
  FFigureOpen = false;
}

// Neither uses nor moves the current position. The figure ends here even when it is not closed, so
// a following line starts from the position and not from the last point.
void TEmfContext::AddPolyline(const std::vector<TEmfPoint>& points, bool close) {
  if (points.empty()) return;
  AddPoint(points[0].X, points[0].Y, PT_MOVETO);
  for (size_t i = 1; i < points.size(); ++i) AddPoint(points[i].X, points[i].Y, PT_LINETO);
  if (close) CloseFigure();
  FFigureOpen = false;
}

void TEmfContext::AddBeziers(const std::vector<TEmfPoint>& points, bool fromCurrent) {
  const size_t first = fromCurrent ? 0 : 1;
  // The size test comes first because the subtraction is unsigned and would wrap for an empty
  // list. A separate curve list needs 3n + 1 points and one from the current position 3n: 7 points
  // make two separate curves, 6 draw nothing.
  if (points.size() < first || (points.size() - first) % 3 != 0) return;  // not whole curves: nothing drawn
  if (!fromCurrent) {
    if (points.empty()) return;
    AddPoint(points[0].X, points[0].Y, PT_MOVETO);
  } else if (!FFigureOpen) {
    AddPoint(FState.Position.X, FState.Position.Y, PT_MOVETO);
  }
  for (size_t i = first; i < points.size(); ++i) AddPoint(points[i].X, points[i].Y, PT_BEZIERTO);
  // Only the variant that starts from the current position moves it, and that one also leaves the
  // figure open for more lines.
  if (fromCurrent) {
    if (!points.empty()) SetPosition(points.back().X, points.back().Y);
  } else {
    FFigureOpen = false;
  }
}

// Walks the points by their types, so it needs one type for each point. The close flag takes
// effect on a line point and on the third point of a curve; on a move or a control point it is
// ignored.
void TEmfContext::AddPolyDraw(const emf::TPolyDraw& draw) {
  const size_t n = draw.Points.size();
  for (size_t i = 0; i < n; ++i) {
    const TEmfPoint p = draw.Points[i];
    const uint8_t type = draw.Types[i];
    switch (type & ~PT_CLOSEFIGURE) {
      case PT_MOVETO:
        MoveTo(p.X, p.Y);
        break;
      case PT_LINETO:
        LineFromCurrent(p.X, p.Y);
        if (type & PT_CLOSEFIGURE) CloseFigure();
        break;
      case PT_BEZIERTO: {
        // The bounds test has to come first, as the following tests read two types ahead.
        if (i + 2 >= n || (draw.Types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
            (draw.Types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
          return;  // a broken curve ends the drawing, as on the platform
        if (!FFigureOpen) AddPoint(FState.Position.X, FState.Position.Y, PT_MOVETO);
        for (size_t k = i; k < i + 3; ++k) AddPoint(draw.Points[k].X, draw.Points[k].Y, PT_BEZIERTO);
        SetPosition(draw.Points[i + 2].X, draw.Points[i + 2].Y);
        if (draw.Types[i + 2] & PT_CLOSEFIGURE) CloseFigure();
        // Together with the loop's own step this passes the three points of the curve.
        i += 2;
        break;
      }
      default:
        return;
    }
  }
}

// Bezier curves of at most a quarter turn each, from angle a0 (radians,
// counter-clockwise as seen, y growing downwards) through sweep. The figure is
// at the arc's start point already.
void TEmfContext::ArcSegments(double cx, double cy, double rx, double ry, double a0, double sweep) {
  // A full turn gives 4 segments. The small subtraction keeps a rounding error just above 4 from
  // producing a fifth, and the minimum of 1 prevents a division by zero when the sweep is 0.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / segments;
  // The control points lie this fraction of the radius along the tangents, about 0.5523 for a
  // quarter turn. It carries the sign of the sweep, so the same formulas serve both directions.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < segments; ++i) {
    // Each end angle is computed from a0 instead of being added up, so rounding errors do not pile
    // up along the arc.
    const double b = a0 + step * (i + 1);
    const double x0 = cx + rx * std::cos(a), y0 = cy - ry * std::sin(a);
    const double x1 = cx + rx * std::cos(b), y1 = cy - ry * std::sin(b);
    AddPoint(x0 - k * rx * std::sin(a), y0 - k * ry * std::cos(a), PT_BEZIERTO);
    AddPoint(x1 + k * rx * std::sin(b), y1 + k * ry * std::cos(b), PT_BEZIERTO);
    AddPoint(x1, y1, PT_BEZIERTO);
    a = b;
  }
}

void TEmfContext::AddEllipse(const TMetafileRect& recorded) {
  const TMetafileRect box = InnerBox(recorded);
  const double cx = (double(box.Left) + box.Right) / 2, cy = (double(box.Top) + box.Bottom) / 2;
  const double rx = (double(box.Right) - box.Left) / 2, ry = (double(box.Bottom) - box.Top) / 2;
  // Starts at the rightmost point. A recorded box of 0, 0, 11, 11 shrinks to 0 to 10, giving
  // centre 5 and radius 5, so the figure begins at (10, 5) and takes four curves.
  AddPoint(cx + rx, cy, PT_MOVETO);
  ArcSegments(cx, cy, rx, ry, 0, FState.ArcDirection == AD_CLOCKWISE ? -2 * kPi : 2 * kPi);
  CloseFigure();
}

void TEmfContext::AddRectangle(const TMetafileRect& recorded) {
  const TMetafileRect b = InnerBox(recorded);
  // The corner order follows the arc direction, because a winding fill of overlapping figures
  // depends on it. Clockwise starts at the top left, counter-clockwise at the top right.
  if (FState.ArcDirection == AD_CLOCKWISE) {
    AddPoint(b.Left, b.Top, PT_MOVETO);
    AddPoint(b.Right, b.Top, PT_LINETO);
    AddPoint(b.Right, b.Bottom, PT_LINETO);
    AddPoint(b.Left, b.Bottom, PT_LINETO);
  } else {
    AddPoint(b.Right, b.Top, PT_MOVETO);
    AddPoint(b.Left, b.Top, PT_LINETO);
    AddPoint(b.Left, b.Bottom, PT_LINETO);
    AddPoint(b.Right, b.Bottom, PT_LINETO);
  }
  CloseFigure();
}

void TEmfContext::AddRoundRect(const TMetafileRect& recorded, TEmfSize corner) {
  const TMetafileRect b = InnerBox(recorded);
  // The corner size is the full width and height of the corner ellipse, so it is halved. It is
  // first limited to the box: a corner 20 wide in a box 9 wide gives a radius of 4.5, and the
  // straight edges shrink to nothing.
  const double rx = std::min(std::abs(double(corner.Cx)), double(b.Right) - b.Left) / 2;
  const double ry = std::min(std::abs(double(corner.Cy)), double(b.Bottom) - b.Top) / 2;
  const double l = b.Left, t = b.Top, r = b.Right, btm = b.Bottom;
  const double q = kPi / 2;
  // Angles for the corners: 0 is the right side, q the top, kPi the left and -q or 3 * q the
  // bottom. Each arc starts where the preceding line ended and turns a quarter in the drawing
  // direction.
  if (FState.ArcDirection == AD_CLOCKWISE) {
    AddPoint(l + rx, t, PT_MOVETO);
    AddPoint(r - rx, t, PT_LINETO);
    ArcSegments(r - rx, t + ry, rx, ry, q, -q);
    AddPoint(r, btm - ry, PT_LINETO);
    ArcSegments(r - rx, btm - ry, rx, ry, 0, -q);
    AddPoint(l + rx, btm, PT_LINETO);
    ArcSegments(l + rx, btm - ry, rx, ry, -q, -q);
    AddPoint(l, t + ry, PT_LINETO);
    ArcSegments(l + rx, t + ry, rx, ry, kPi, -q);
  } else {
    AddPoint(r - rx, t, PT_MOVETO);
    AddPoint(l + rx, t, PT_LINETO);
    ArcSegments(l + rx, t + ry, rx, ry, q, q);
    AddPoint(l, btm - ry, PT_LINETO);
    ArcSegments(l + rx, btm - ry, rx, ry, kPi, q);
    AddPoint(r - rx, btm, PT_LINETO);
    ArcSegments(r - rx, btm - ry, rx, ry, 3 * q, q);
    AddPoint(r, t + ry, PT_LINETO);
    ArcSegments(r - rx, t + ry, rx, ry, 0, q);
  }
  CloseFigure();
}

// ARC, ARCTO, CHORD and PIE: the ellipse in box from the ray through start to
// the ray through end, in the arc direction; equal rays make a whole turn.
void TEmfContext::AddArc(const TMetafileRect& recorded, TEmfPoint start, TEmfPoint end, uint32_t kind) {
  const TMetafileRect box = InnerBox(recorded);
  const double cx = (double(box.Left) + box.Right) / 2, cy = (double(box.Top) + box.Bottom) / 2;
  const double rx = (double(box.Right) - box.Left) / 2, ry = (double(box.Bottom) - box.Top) / 2;
  // The ellipse's parameter where the ray through a point meets it.
  auto angle = [&](TEmfPoint p) { return std::atan2(-(p.Y - cy) * rx, (p.X - cx) * ry); };
  // The offsets are scaled by the opposite radius, so these are ellipse parameters and not plain
  // angles. With radii 10 and 5, a diagonal ray gives atan2(10, 5), about 63.4 degrees, and the
  // arc point (4.47, 4.47) from the centre does lie on the diagonal.
  const double a0 = angle(start), a1 = angle(end);
  double sweep = a1 - a0;
  // Adding two turns keeps the argument of fmod positive, and the result lies between 0 and one
  // turn. From 0 to a quarter turn, counter-clockwise sweeps a quarter, while clockwise goes the
  // other way round through three quarters.
  if (FState.ArcDirection == AD_CLOCKWISE) {
    sweep = -std::fmod(a0 - a1 + 4 * kPi, 2 * kPi);
    if (sweep == 0) sweep = -2 * kPi;
  } else {
    sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
    if (sweep == 0) sweep = 2 * kPi;
  }
  const double sx = cx + rx * std::cos(a0), sy = cy - ry * std::sin(a0);
  switch (kind) {
    case EMR_ARCTO:
      // Joins the current position to the start of the arc with a line, extending an open figure
      // if there is one.
      LineFromCurrent(sx, sy);
      break;
    case EMR_PIE:
      // A pie starts at the centre, so closing it below draws the second radius. A chord starts on
      // the ellipse, and closing it draws the straight edge.
      AddPoint(cx, cy, PT_MOVETO);
      AddPoint(sx, sy, PT_LINETO);
      break;
    default:
      AddPoint(sx, sy, PT_MOVETO);
      break;
  }
  ArcSegments(cx, cy, rx, ry, a0, sweep);
  const double a = a0 + sweep;
  // Among the four kinds only ARCTO moves the current position. The figure stays open so that
  // later lines continue from the arc.
  if (kind == EMR_ARCTO) SetPosition(cx + rx * std::cos(a), cy - ry * std::sin(a));
  if (kind == EMR_CHORD || kind == EMR_PIE) CloseFigure();
  if (kind == EMR_ARC) FFigureOpen = false;
}

void TEmfContext::AddAngleArc(const TEmfRecord& record) {
  record.NeedSize(28);
  TByteReader r = record.Reader();
  const TEmfPoint c = emf::ReadPoint(r);
  const uint32_t radius = r.U32LE();
  const float start = r.F32LE();
  const float sweep = r.F32LE();
  // Angles that are not finite would spread through every point, so the record then draws nothing
  // and leaves the position alone.
  if (!std::isfinite(start) || !std::isfinite(sweep)) return;
  const double s = std::clamp<double>(sweep, -kMaxSweepDegrees, kMaxSweepDegrees) * kPi / 180;
  const double a0 = std::fmod(double(start), 360.0) * kPi / 180;
  const double rad = radius;
  // The line to the arc's start is drawn even for a sweep of 0. The curve itself is skipped in
  // that case, because ArcSegments always produces at least one segment.
  LineFromCurrent(c.X + rad * std::cos(a0), c.Y - rad * std::sin(a0));
  if (s != 0) ArcSegments(c.X, c.Y, rad, rad, a0, s);
  SetPosition(c.X + rad * std::cos(a0 + s), c.Y - rad * std::sin(a0 + s));
}

// ---- records -------------------------------------------------------------
//
// Playback is a table from record type to the step that plays it. Every step
// reads its fields with the reader PlayRecord hands it (positioned after type
// and size) and checks the record's size before the fields it reads.

TEmfContext::TRecordStep TEmfContext::StepFor(uint32_t type) noexcept {
  // The table is built at compile time, so a type beyond its size in one of the lists would fail
  // to compile. Types that are not listed keep a null step.
  static constexpr auto kSteps = [] {
    std::array<TRecordStep, kRecordTypes> steps{};
    auto on = [&steps](std::initializer_list<uint32_t> types, TRecordStep step) {
      for (const uint32_t t : types) steps[t] = step;
    };
    // State.
    on({EMR_SETWINDOWEXTEX, EMR_SETVIEWPORTEXTEX}, &TEmfContext::PlaySetExtent);
    on({EMR_SETWINDOWORGEX, EMR_SETVIEWPORTORGEX}, &TEmfContext::PlaySetOrigin);
    on({EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX}, &TEmfContext::PlayScaleExtent);
    on({EMR_SETMAPMODE}, &TEmfContext::PlaySetMapMode);
    on({EMR_SETBRUSHORGEX}, &TEmfContext::PlaySetBrushOrigin);
    on({EMR_SETBKMODE}, &TEmfContext::PlaySetBkMode);
    on({EMR_SETPOLYFILLMODE}, &TEmfContext::PlaySetPolyFillMode);
    on({EMR_SETTEXTALIGN}, &TEmfContext::PlaySetTextAlign);
    on({EMR_SETTEXTCOLOR, EMR_SETBKCOLOR}, &TEmfContext::PlaySetColor);
    on({EMR_SETARCDIRECTION}, &TEmfContext::PlaySetArcDirection);
    on({EMR_MOVETOEX}, &TEmfContext::PlayMoveTo);
    on({EMR_SAVEDC}, &TEmfContext::PlaySaveDC);
    on({EMR_RESTOREDC}, &TEmfContext::PlayRestoreDC);
    on({EMR_SETWORLDTRANSFORM}, &TEmfContext::PlaySetWorldTransform);
    on({EMR_MODIFYWORLDTRANSFORM}, &TEmfContext::PlayModifyWorldTransform);
    // Objects.
    on({EMR_SELECTOBJECT}, &TEmfContext::PlaySelectObject);
    on({EMR_DELETEOBJECT}, &TEmfContext::PlayDeleteObject);
    on({EMR_CREATEPEN}, &TEmfContext::PlayCreatePen);
    on({EMR_EXTCREATEPEN}, &TEmfContext::PlayExtCreatePen);
    on({EMR_CREATEBRUSHINDIRECT}, &TEmfContext::PlayCreateBrush);
    on({EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT}, &TEmfContext::PlayCreatePatternBrush);
    on({EMR_EXTCREATEFONTINDIRECTW}, &TEmfContext::PlayCreateFont);
    on({EMR_CREATEPALETTE}, &TEmfContext::PlayCreatePalette);
    on({EMR_SELECTPALETTE}, &TEmfContext::PlaySelectPalette);
    // Path brackets.
    on({EMR_BEGINPATH}, &TEmfContext::PlayBeginPath);
    on({EMR_ENDPATH}, &TEmfContext::PlayEndPath);
    on({EMR_ABORTPATH}, &TEmfContext::PlayAbortPath);
    on({EMR_CLOSEFIGURE}, &TEmfContext::PlayCloseFigure);
    on({EMR_FILLPATH, EMR_STROKEPATH, EMR_STROKEANDFILLPATH, EMR_SELECTCLIPPATH}, &TEmfContext::PlayUsePath);
    on({EMR_FLATTENPATH}, &TEmfContext::PlayFlattenPath);
    // Shapes: the current position, and the path inside a bracket.
    on({EMR_POLYBEZIER, EMR_POLYBEZIER16, EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16}, &TEmfContext::PlayPolyBezier);
    on({EMR_POLYGON, EMR_POLYGON16, EMR_POLYLINE, EMR_POLYLINE16}, &TEmfContext::PlayPolyline);
    on({EMR_POLYLINETO, EMR_POLYLINETO16}, &TEmfContext::PlayPolylineTo);
    on({EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, EMR_POLYPOLYGON, EMR_POLYPOLYGON16}, &TEmfContext::PlayPolyPolyline);
    on({EMR_POLYDRAW, EMR_POLYDRAW16}, &TEmfContext::PlayPolyDraw);
    on({EMR_LINETO}, &TEmfContext::PlayLineTo);
    on({EMR_RECTANGLE}, &TEmfContext::PlayRectangle);
    on({EMR_ELLIPSE}, &TEmfContext::PlayEllipse);
    on({EMR_ROUNDRECT}, &TEmfContext::PlayRoundRect);
    on({EMR_ARC, EMR_ARCTO, EMR_CHORD, EMR_PIE}, &TEmfContext::PlayArc);
    on({EMR_ANGLEARC}, &TEmfContext::PlayAngleArc);
    // Records with fields worth checking even though playback keeps nothing of them.
    on({EMR_STRETCHDIBITS}, &TEmfContext::CheckStretchDiBits);
    on({EMR_BITBLT, EMR_STRETCHBLT}, &TEmfContext::CheckBitBlt);
    on({EMR_EXTTEXTOUTW, EMR_EXTTEXTOUTA}, &TEmfContext::CheckTextOut);
    on({EMR_GDICOMMENT}, &TEmfContext::CheckComment);
    return steps;
  }();
  // The type comes from the file and can be any 32-bit value, so it is tested before it indexes
  // the table.
  return type < kSteps.size() ? kSteps[type] : nullptr;
}

void TEmfContext::PlayRecord(const TEmfRecord& record) {
  TByteReader r = record.Reader();
  // Records without a step (header and end of file, clipping, palettes,
  // colour adjustment, ...) change nothing read back.
  if (const TRecordStep step = StepFor(record.Type)) (this->*step)(record, r);
  // Any step may have changed the world, the page mapping or, through RESTOREDC, both, so the
  // matrix is refreshed after each record. The next record's points depend on it.
  UpdateTransform();
}

// ---- record steps: state -------------------------------------------------

void TEmfContext::PlaySetExtent(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(16);
  const TEmfSize ext = ReadSize(r);
  // Extents count only where the mapping mode takes them, and never zero.
  if (ext.Cx == 0 || ext.Cy == 0) return;
  if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return;
  (record.Type == EMR_SETWINDOWEXTEX ? FState.WindowExt : FState.ViewportExt) = ext;
  ApplyIsotropic();
}

void TEmfContext::PlaySetOrigin(const TEmfRecord& record, TByteReader& r) {
  // Unlike the extents, the origins apply in each mapping mode, so there is no test of the mode
  // here.
  record.NeedSize(16);
  (record.Type == EMR_SETWINDOWORGEX ? FState.WindowOrg : FState.ViewportOrg) = emf::ReadPoint(r);
}

void TEmfContext::PlayScaleExtent(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(24);
  const int32_t xNum = r.I32LE(), xDen = r.I32LE(), yNum = r.I32LE(), yDen = r.I32LE();
  if (xDen == 0 || yDen == 0) return;
  if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC) return;
  TEmfSize& ext = record.Type == EMR_SCALEWINDOWEXTEX ? FState.WindowExt : FState.ViewportExt;
  // The product of two 32-bit values can exceed 32 bits, so the arithmetic runs in double.
  const int32_t cx = RoundToInt(double(ext.Cx) * xNum / xDen), cy = RoundToInt(double(ext.Cy) * yNum / yDen);
  // If either side rounds to zero, neither changes: scaling an extent of 3 by 1/10 gives 0.3,
  // which rounds to 0, and the record has no effect.
  if (cx == 0 || cy == 0) return;
  ext = {cx, cy};
  ApplyIsotropic();
}

void TEmfContext::PlaySetMapMode(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const uint32_t mode = r.U32LE();
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  const uint32_t previous = FState.MapMode;
  FState.MapMode = mode;
  // Fixed modes set the extents from the reference device's size; the
  // scalable modes start from whatever the previous mode had.
  const double mmx = FHeader.Millimeters.Cx, mmy = FHeader.Millimeters.Cy;
  // The negative viewport height makes y grow upwards in these modes. With 508 x 381 mm and 1920 x
  // 1440 pixels, fixed(10) gives a window of 5080 x 3810 and a viewport of 1920 x -1440.
  auto fixed = [&](double unitsPerMm) {
    FState.WindowExt = {RoundToInt(mmx * unitsPerMm), RoundToInt(mmy * unitsPerMm)};
    FState.ViewportExt = {FHeader.Device.Cx, -FHeader.Device.Cy};
  };
  switch (mode) {
    case MM_TEXT: FState.WindowExt = FState.ViewportExt = {1, 1}; break;
    case MM_LOMETRIC: fixed(10); break;
    case MM_HIMETRIC: fixed(100); break;
    case MM_LOENGLISH: fixed(100 / 25.4); break;
    case MM_HIENGLISH: fixed(1000 / 25.4); break;
    case MM_TWIPS: fixed(1440 / 25.4); break;
    case MM_ISOTROPIC:
      // Coming from a fixed mode, the isotropic mode starts with the extents of MM_LOMETRIC.
      // Coming from a scalable mode it keeps what was set and only evens out the two scales.
      if (previous != MM_ISOTROPIC && previous != MM_ANISOTROPIC) fixed(10);
      ApplyIsotropic();
      break;
    default: break;
  }
  // A header that gives no size in millimetres makes the fixed modes compute a zero window; one
  // unit keeps the extents non-zero.
  if (FState.WindowExt.Cx == 0 || FState.WindowExt.Cy == 0) FState.WindowExt = {1, 1};
}

void TEmfContext::PlaySetBrushOrigin(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(16);
  FState.BrushOrg = emf::ReadPoint(r);
}

void TEmfContext::PlaySetBkMode(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  // Stored without a check. The fill methods here compare it with 1, so any other value counts as
  // opaque there.
  FState.BkMode = r.U32LE();
  // Remembers that the picture chose a mode itself, which the value alone cannot show.
  FState.BkModeSet = true;
}

void TEmfContext::PlaySetPolyFillMode(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const uint32_t mode = r.U32LE();
  // Unknown modes leave the previous one in force.
  if (mode == ALTERNATE || mode == WINDING) FState.FillMode = mode;
}

void TEmfContext::PlaySetTextAlign(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  FState.TextAlign = r.U32LE();
}

void TEmfContext::PlaySetColor(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  (record.Type == EMR_SETTEXTCOLOR ? FState.TextColor : FState.BkColor) = ReadColor(r);
}

void TEmfContext::PlaySetArcDirection(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const uint32_t dir = r.U32LE();
  if (dir == AD_COUNTERCLOCKWISE || dir == AD_CLOCKWISE) FState.ArcDirection = dir;
}

void TEmfContext::PlayMoveTo(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(16);
  const TEmfPoint p = emf::ReadPoint(r);
  MoveTo(p.X, p.Y);
}

void TEmfContext::PlaySaveDC(const TEmfRecord& record, TByteReader& /*r*/) {
  if (FSaved.size() >= kMaxSaveLevel)
    record.Fail(TErrorCode::kLimitExceeded, "saves more than " + Num(kMaxSaveLevel) + " states");
  // Saves the state alone. The path and the object table live outside it, so RESTOREDC brings back
  // neither.
  FSaved.push_back(FState);
}

void TEmfContext::PlayRestoreDC(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const int32_t which = r.I32LE();
  // Negative: that many levels back; positive: the level numbered from 1.
  const int64_t level = which < 0 ? int64_t(FSaved.size()) + which : int64_t{which} - 1;
  if (which == 0 || level < 0 || level >= int64_t(FSaved.size())) return;  // the platform ignores it
  // The copy is taken before the list is cut. The restored level goes too, along with those above
  // it: with three levels saved, -1 restores the third and leaves two, while 1 restores the first
  // and leaves none.
  FState = FSaved[static_cast<size_t>(level)];
  FSaved.resize(static_cast<size_t>(level));
}

void TEmfContext::PlaySetWorldTransform(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(32);
  TXForm x;
  // A singular or non-finite matrix leaves the world transform as it was.
  if (ReadXForm(r, x)) FState.World = x;
}

void TEmfContext::PlayModifyWorldTransform(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(36);
  TXForm x;
  const bool usable = ReadXForm(r, x);
  const uint32_t mode = r.U32LE();
  const TXForm& w = FState.World;
  const TMatrix cur{w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy};
  const TMatrix mod{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
  TMatrix next;
  // MWT_IDENTITY ignores the matrix in the record, so it is handled before an unusable matrix ends
  // the step. For the multiplying modes, left means that the record's matrix applies before the
  // current one, and right that it applies after.
  if (mode == MWT_IDENTITY) next = TMatrix{};
  else if (!usable) return;
  else if (mode == MWT_LEFTMULTIPLY) next = Then(mod, cur);
  else if (mode == MWT_RIGHTMULTIPLY) next = Then(cur, mod);
  else if (mode == MWT_SET) next = mod;
  else return;
  const TXForm result{float(next.A), float(next.B), float(next.C), float(next.D), float(next.E), float(next.F)};
  // Two valid matrices can still multiply to something that overflows a float or becomes singular,
  // and then the old transform stays. One infinity or NaN among the six values makes the sum
  // non-finite, so a single test covers them.
  if (std::isfinite(result.eM11 + result.eM12 + result.eM21 + result.eM22 + result.eDx + result.eDy) &&
      result.eM11 * result.eM22 - result.eM12 * result.eM21 != 0.0f)
    FState.World = result;
}

// ---- record steps: objects -----------------------------------------------

void TEmfContext::PlaySelectObject(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const uint32_t index = r.U32LE();
  // The kStockObject flag tells stock numbers from table indices, and it has to be cleared before
  // the number is looked up.
  if (index & kStockObject) StockObject(index & ~kStockObject);
  else Select(CheckedIndex(record, index));
}

void TEmfContext::PlayDeleteObject(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const uint32_t index = r.U32LE();
  // Empties the slot only. The state holds its own copy, so a deleted object that is still
  // selected goes on being used. Deleting a stock object has no effect.
  if (!(index & kStockObject)) FObjects[CheckedIndex(record, index)].reset();
}

void TEmfContext::PlayCreatePen(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(28);
  const uint32_t index = CheckedIndex(record, r.U32LE());
  TObject o;
  o.Kind = TObject::TKind::Pen;
  o.Pen.Style = r.U32LE();
  o.Pen.Width = r.I32LE();
  r.Skip(4);  // the y of the width is unused
  o.Pen.Color = ReadColor(r);
  Store(index, o);
}

void TEmfContext::PlayExtCreatePen(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(52);
  const uint32_t index = CheckedIndex(record, r.U32LE());
  r.Skip(16);  // pattern bitmap offsets and sizes
  TObject o;
  o.Kind = TObject::TKind::Pen;
  // The low four bits of the style select the line pattern; the higher bits carry other properties
  // and are kept when the pattern is replaced below.
  o.Pen.Style = r.U32LE();
  o.Pen.Width = r.I32LE();
  const uint32_t brushStyle = r.U32LE();
  o.Pen.Color = ReadColor(r);
  // A pen whose brush is hollow paints nothing.
  if (brushStyle == BS_NULL) o.Pen.Style = (o.Pen.Style & ~0xFu) | PS_NULL;
  if ((o.Pen.Style & 0xF) == PS_USERSTYLE) {
    r.Skip(4);  // hatch
    // The fixed part is 52 bytes and its size was checked above, so the subtraction below cannot
    // wrap. A record of 60 bytes has room for (60 - 52) / 4 = 2 entries.
    const uint32_t entries = r.U32LE();
    // A style list that does not fit the record leaves the line solid.
    if (entries <= 16 && entries <= (record.Bytes.size() - 52) / 4)
      for (uint32_t i = 0; i < entries; ++i) o.Pen.UserStyle.push_back(r.U32LE());
  }
  Store(index, o);
}

void TEmfContext::PlayCreateBrush(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(24);
  const uint32_t index = CheckedIndex(record, r.U32LE());
  TObject o;
  o.Kind = TObject::TKind::Brush;
  o.Brush.Style = r.U32LE();
  o.Brush.Color = ReadColor(r);
  o.Brush.Hatch = r.U32LE();
  Store(index, o);
}

void TEmfContext::PlayCreatePatternBrush(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(32);
  TObject o;
  o.Kind = TObject::TKind::Brush;
  // PatternBrush reads from the record itself and does not touch this reader, which therefore
  // still stands on the object index for the next line.
  o.Brush = PatternBrush(record);
  Store(CheckedIndex(record, r.U32LE()), o);
}

void TEmfContext::PlayCreateFont(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12 + 92);
  const uint32_t index = CheckedIndex(record, r.U32LE());
  TObject o;
  o.Kind = TObject::TKind::Font;
  TEmfLogFont& f = o.Font;
  f.Height = r.I32LE();
  f.Width = r.I32LE();
  f.Escapement = r.I32LE();
  f.Orientation = r.I32LE();
  f.Weight = r.I32LE();
  f.Italic = r.U8();
  f.Underline = r.U8();
  f.StrikeOut = r.U8();
  f.CharSet = r.U8();
  f.OutPrecision = r.U8();
  f.ClipPrecision = r.U8();
  f.Quality = r.U8();
  f.PitchAndFamily = r.U8();
  // The name field has 32 units and ends at the first zero. The 32nd unit is never kept, so a
  // field without a terminator gives a name of 31.
  for (int i = 0; i < 32; ++i) {
    const char16_t c = static_cast<char16_t>(r.U16LE());
    if (c == 0) break;
    if (i < 31) f.FaceName += c;
  }
  Store(index, o);
}

void TEmfContext::PlayCreatePalette(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  TObject o;
  // The entries are not read. The slot is filled so that a later selection finds a palette there,
  // which Select passes over.
  o.Kind = TObject::TKind::Palette;
  Store(CheckedIndex(record, r.U32LE()), o);
}

void TEmfContext::PlaySelectPalette(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(12);
  const uint32_t index = r.U32LE();
  // Checks the index and changes nothing, as palettes have no effect on the state kept here.
  if (!(index & kStockObject)) CheckedIndex(record, index);
}

// ---- record steps: paths -------------------------------------------------

void TEmfContext::PlayBeginPath(const TEmfRecord& /*record*/, TByteReader& /*r*/) { BeginPath(); }
void TEmfContext::PlayEndPath(const TEmfRecord& /*record*/, TByteReader& /*r*/) { EndPath(); }
void TEmfContext::PlayAbortPath(const TEmfRecord& /*record*/, TByteReader& /*r*/) { AbortPath(); }
void TEmfContext::PlayCloseFigure(const TEmfRecord& /*record*/, TByteReader& /*r*/) { CloseFigure(); }

// Inside an open bracket there is no finished path to use, so the points collected so far stay.
void TEmfContext::PlayUsePath(const TEmfRecord& /*record*/, TByteReader& /*r*/) {
  // Painting or clipping with the path uses it up.
  if (!FPathOpen) FPath.clear();
}

void TEmfContext::PlayFlattenPath(const TEmfRecord& /*record*/, TByteReader& /*r*/) {
  if (FPathOpen) return;
  // The result goes into a separate list, because each curve needs the point before it from the
  // unflattened path.
  std::vector<TStoredPoint> flat;
  for (size_t i = 0; i < FPath.size(); ++i) {
    const TStoredPoint& p = FPath[i];
    // Moves, lines and curves without all their three points are copied as they are. The first
    // point is never treated as a curve, since nothing precedes it.
    if ((p.Type & ~PT_CLOSEFIGURE) != PT_BEZIERTO || i == 0 || i + 2 >= FPath.size()) {
      flat.push_back(p);
      continue;
    }
    // A cubic curve is the same under any affine map, so both coordinate sets flatten alike.
    const TStoredPoint& a = FPath[i - 1];
    const TStoredPoint* c[3] = {&FPath[i], &FPath[i + 1], &FPath[i + 2]};
    constexpr int kSteps = 8;
    // The loop starts at 1 because the curve's start point is already in the list. Each curve
    // turns its three points into eight line ends.
    for (int s = 1; s <= kSteps; ++s) {
      const double t = double(s) / kSteps, u = 1 - t;
      // The weights of the four curve points add up to 1; halfway along they are 1/8, 3/8, 3/8 and
      // 1/8.
      const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      TStoredPoint q;
      q.Lx = w0 * a.Lx + w1 * c[0]->Lx + w2 * c[1]->Lx + w3 * c[2]->Lx;
      q.Ly = w0 * a.Ly + w1 * c[0]->Ly + w2 * c[1]->Ly + w3 * c[2]->Ly;
      q.Tx = w0 * a.Tx + w1 * c[0]->Tx + w2 * c[1]->Tx + w3 * c[2]->Tx;
      q.Ty = w0 * a.Ty + w1 * c[0]->Ty + w2 * c[1]->Ty + w3 * c[2]->Ty;
      // If the transform changed between the start point and the curve, the logical values mix two
      // systems. Generation 0 never matches the current one, so GetPath then works from the target
      // coordinates.
      q.Generation = c[2]->Generation == a.Generation ? a.Generation : 0;
      // Only the last piece inherits the close flag; on an earlier one it would close the figure
      // in the middle of the curve.
      q.Type = s == kSteps ? static_cast<uint8_t>(PT_LINETO | (c[2]->Type & PT_CLOSEFIGURE)) : PT_LINETO;
      flat.push_back(q);
    }
    i += 2;
  }
  FPath = std::move(flat);
}

// ---- record steps: shapes ------------------------------------------------

void TEmfContext::PlayPolyBezier(const TEmfRecord& record, TByteReader& /*r*/) {
  const bool p16 = record.Type == EMR_POLYBEZIER16 || record.Type == EMR_POLYBEZIERTO16;
  const bool fromCurrent = record.Type == EMR_POLYBEZIERTO || record.Type == EMR_POLYBEZIERTO16;
  AddBeziers(emf::PolyPoints(record, p16), fromCurrent);
}

void TEmfContext::PlayPolyline(const TEmfRecord& record, TByteReader& /*r*/) {
  const bool p16 = record.Type == EMR_POLYGON16 || record.Type == EMR_POLYLINE16;
  const bool closed = record.Type == EMR_POLYGON || record.Type == EMR_POLYGON16;
  AddPolyline(emf::PolyPoints(record, p16), closed);
}

void TEmfContext::PlayPolylineTo(const TEmfRecord& record, TByteReader& /*r*/) {
  for (const TEmfPoint& p : emf::PolyPoints(record, record.Type == EMR_POLYLINETO16)) LineFromCurrent(p.X, p.Y);
}

void TEmfContext::PlayPolyPolyline(const TEmfRecord& record, TByteReader& /*r*/) {
  const bool p16 = record.Type == EMR_POLYPOLYLINE16 || record.Type == EMR_POLYPOLYGON16;
  const bool closed = record.Type == EMR_POLYPOLYGON || record.Type == EMR_POLYPOLYGON16;
  const emf::TPolyPoly pp = emf::PolyPolyPoints(record, p16);
  // Start of the next figure in the common point list. Counts of 3 and 4 take points 0 to 2 and 3
  // to 6, so the counts must not add up to more than the points read.
  size_t at = 0;
  for (uint32_t count : pp.Counts) {
    std::vector<TEmfPoint> figure(pp.Points.begin() + static_cast<ptrdiff_t>(at),
                                  pp.Points.begin() + static_cast<ptrdiff_t>(at + count));
    AddPolyline(figure, closed);
    at += count;
  }
}

void TEmfContext::PlayPolyDraw(const TEmfRecord& record, TByteReader& /*r*/) {
  AddPolyDraw(emf::PolyDrawPoints(record, record.Type == EMR_POLYDRAW16));
}

void TEmfContext::PlayLineTo(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(16);
  const TEmfPoint p = emf::ReadPoint(r);
  LineFromCurrent(p.X, p.Y);
}

void TEmfContext::PlayRectangle(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(24);
  AddRectangle(emf::ReadRect(r));
}

void TEmfContext::PlayEllipse(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(24);
  AddEllipse(emf::ReadRect(r));
}

void TEmfContext::PlayRoundRect(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(32);
  // The box is read in a statement of its own, because C++ does not fix the order in which the
  // arguments of a call are evaluated and both reads advance the same reader.
  const TMetafileRect box = emf::ReadRect(r);
  AddRoundRect(box, ReadSize(r));
}

void TEmfContext::PlayArc(const TEmfRecord& record, TByteReader& r) {
  record.NeedSize(40);
  const TMetafileRect box = emf::ReadRect(r);
  const TEmfPoint start = emf::ReadPoint(r);
  const TEmfPoint end = emf::ReadPoint(r);
  AddArc(box, start, end, record.Type);
}

void TEmfContext::PlayAngleArc(const TEmfRecord& record, TByteReader& /*r*/) { AddAngleArc(record); }

// ---- record steps: fields checked only -----------------------------------

// Painting these is the enumerating translation's business; playback only
// refuses records whose fields do not fit.
void TEmfContext::CheckStretchDiBits(const TEmfRecord& record, TByteReader& /*r*/) { emf::StretchDiBits(record); }
void TEmfContext::CheckBitBlt(const TEmfRecord& record, TByteReader& /*r*/) { emf::BitBlt(record); }
void TEmfContext::CheckTextOut(const TEmfRecord& record, TByteReader& /*r*/) { emf::ExtTextOut(record); }
void TEmfContext::CheckComment(const TEmfRecord& record, TByteReader& /*r*/) { emf::CommentData(record); }

// ---- pens ----------------------------------------------------------------

std::vector<double> PenDashes(const TEmfPen& pen) {
  // The lengths alternate between dash and gap, and an empty list means a solid line. PS_NULL also
  // yields an empty list, so callers have to test for it separately.
  std::vector<double> dashes;
  switch (pen.Style & 0xF) {
    case PS_DASH: dashes = {18, 6}; break;
    case PS_DOT: dashes = {3, 3}; break;
    case PS_DASHDOT: dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: dashes = {9, 3, 3, 3, 3, 3}; break;
    case PS_ALTERNATE: dashes = {1, 1}; break;
    case PS_USERSTYLE: {
      double total = 0;
      // Each entry is capped at 2^20. These lengths are returned as they stand, without the
      // scaling by pen width that the built-in styles get below.
      for (uint32_t v : pen.UserStyle) total += (dashes.emplace_back(std::min<uint32_t>(v, 1u << 20)));
      // An odd list repeats with dashes and gaps swapped; all gaps or nothing is solid.
      if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
      if (total <= 0) dashes.clear();
      return dashes;
    }
    default: return dashes;
  }
  // A width of 0 counts as 1. A dashed pen of width 2 gets dashes of 36 and gaps of 12.
  const double width = std::max(1, pen.Width);
  for (double& d : dashes) d *= width;
  return dashes;
}

// ---- bitmaps -------------------------------------------------------------

std::string CompleteColourTable(std::string_view info) {
  // Producers write fewer colour table entries than a colour count of 0 implies
  // (all 2^bits of them) when the pixels use only the first ones.
  const TByteReader r(info, "EMF bitmap");
  // An empty result means that the caller should use the original data: it is complete, has no
  // colour table or has a header this function does not handle.
  if (!r.Has(0, 40)) return {};
  const uint32_t headerSize = r.U32LEAt(0);
  const uint16_t bits = r.U16LEAt(14);
  const uint32_t compression = r.U32LEAt(16);
  const uint32_t used = r.U32LEAt(32);
  // Only bitmaps of up to 8 bits a pixel take their colours from a table.
  if (headerSize < 40 || headerSize > info.size() || bits == 0 || bits > 8) return {};
  const size_t masks = compression == 3 ? 12 : compression == 6 ? 16 : 0;  // bit fields, alpha bit fields
  const size_t entries = used != 0 ? std::min<size_t>(used, size_t{1} << bits) : size_t{1} << bits;
  // An 8-bit bitmap with a count of 0 needs 40 + 256 * 4 = 1064 bytes. If 104 are there, which is
  // room for 16 entries, 960 zero bytes are added.
  const size_t needed = headerSize + masks + entries * 4;
  if (info.size() >= needed) return {};
  std::string padded(info);
  padded.resize(needed, '\0');  // the missing entries are black
  return padded;
}

// Cuts the source rectangle of a bitmap record out into a raster of the same size, without scaling
// it to the destination.
void TEmfContext::RecordBitmap(const TEmfRecord& record, TBitmap& raster) {
  int32_t xSrc = 0, ySrc = 0, cx = 0, cy = 0;
  emf::TDibRef dib;
  if (record.Type == EMR_STRETCHDIBITS) {
    const emf::TStretchDiBits s = emf::StretchDiBits(record);
    xSrc = s.XSrc; ySrc = s.YSrc; cx = s.CxSrc; cy = s.CySrc; dib = s.Dib;
  } else if (record.Type == EMR_BITBLT || record.Type == EMR_STRETCHBLT) {
    const emf::TBitBlt b = emf::BitBlt(record);
    xSrc = b.XSrc; ySrc = b.YSrc; cx = b.CxSrc; cy = b.CySrc; dib = b.Dib;
  } else {
    record.Fail("carries no bitmap");
  }
  if (dib.Info.empty()) record.Fail("has no source bitmap");
  TBitmap source;
  const std::string padded = CompleteColourTable(dib.Info);
  source.LoadFromDib(padded.empty() ? dib.Info : std::string_view(padded), dib.Bits);
  raster.SetSize(cx, cy);
  // Source rows count from the bottom of a bottom-up bitmap.
  const TByteReader info(dib.Info, "EMF bitmap");
  bool bottomUp = true;
  // The height sits at offset 8, and a negative one means that the first row is the top one.
  // Shorter, older headers have no signed height there and stay bottom-up.
  if (info.Has(0, 4) && info.U32LEAt(0) >= 40 && info.Has(8, 4)) bottomUp = static_cast<int32_t>(info.U32LEAt(8)) > 0;
  // In a bottom-up bitmap of height 100, a rectangle with ySrc 10 and height 20 covers the rows 70
  // to 89 counted from the top, as 100 - 10 - 20 = 70.
  const int64_t top = bottomUp ? int64_t{source.GetHeight()} - ySrc - cy : ySrc;
  for (int32_t y = 0; y < raster.GetHeight(); ++y) {
    // Calculated in 64 bits, because the offsets come from the record and could overflow 32. Rows
    // and columns outside the source are skipped, so those raster pixels stay as SetSize left
    // them.
    const int64_t sy = top + y;
    if (sy < 0 || sy >= source.GetHeight()) continue;
    const uint8_t* from = source.ScanLine(static_cast<int32_t>(sy));
    uint8_t* to = raster.ScanLine(y);
    for (int32_t x = 0; x < raster.GetWidth(); ++x) {
      const int64_t sx = int64_t{xSrc} + x;
      if (sx < 0 || sx >= source.GetWidth()) continue;
      std::copy_n(from + sx * 3, 3, to + size_t(x) * 3);
    }
  }
}

// ---- enumeration -----------------------------------------------------------

void EnumMetafile(const TMetafile& metafile, TEmfContext& context, const TMetafileRect& target,
                  const TEmfRecordProc& proc) {
  // An empty metafile returns before the reset, so the context keeps whatever state it had.
  if (metafile.Empty()) return;
  TEmfReader reader(metafile.Data());
  context.Reset(reader.Header(), target);
  // The same record object is filled again on each turn, so a callback must not keep a pointer to
  // it.
  TEmfRecord record;
  while (reader.Next(record))
    if (!proc(context, record)) break;
}

// Plays the picture to its end and leaves the context in its final state. A caller that needs the
// state at a particular record uses EnumMetafile and calls PlayRecord itself, since enumeration
// alone plays nothing.
void PlayMetafile(const TMetafile& metafile, TEmfContext& context, const TMetafileRect& target) {
  EnumMetafile(metafile, context, target, [](TEmfContext& dc, const TEmfRecord& record) {
    dc.PlayRecord(record);
    return true;
  });
}

}  // namespace folium

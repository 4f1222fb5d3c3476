#pragma once
// Playing an enhanced metafile record by record onto a drawing-state context,
// the way a memory device context would take the records: the object table
// and stock objects, saved states, mapping modes, the world transform, the
// current position and path brackets. Nothing is painted here; whoever
// enumerates the records (the PDF translation, the raster renderer) reads the
// state back and paints.
//
// Coordinates: records are in logical units. The context maps them through the
// world transform, the window/viewport mapping and finally the placement of
// the picture frame onto the target rectangle given to EnumMetafile.
// GetWorldTransform reports that whole chain, so a path read back in logical
// units and drawn under it lands on the target.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <folium/platform/color.h>
#include <folium/platform/emf_objects.h>
#include <folium/platform/font_services.h>

#include "platform/emf.h"

namespace folium {

class TBitmap;
class TFont;

// Path point types; the close bit is added to the last point of a closed figure.
inline constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;

// The dash pattern of a pen (dash, gap, dash, ...) in the units of its width
// (logical units; target units for a width of 0), scaled with the width the
// way the platform draws its styles; empty for a solid line.
std::vector<double> PenDashes(const TEmfPen& pen);

// A hatched or monochrome pattern brush as it tiles the target. Like the
// platform's, the cells are device pixels (of the metafile's reference
// device) aligned with the brush origin, whatever the logical mapping and
// the world transform: the pattern follows only the picture's placement.
struct TEmfBrushPattern {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Ink;  // row by row from the top: 1 where the foreground paints
  TColor Foreground = clBlack;
  TColor Background = clWhite;
  bool Transparent = false;  // the background cells are left unpainted
  TXForm Cell;               // pattern units (one per cell, y downwards) to the target
};

struct TPathPoint {
  int32_t X = 0;
  int32_t Y = 0;
  uint8_t Type = PT_MOVETO;
  friend bool operator==(const TPathPoint&, const TPathPoint&) = default;
};

// A path point on the target (the unrounded coordinates the raster renderer uses).
struct TTargetPoint {
  double X = 0;
  double Y = 0;
  uint8_t Type = PT_MOVETO;
};

class TEmfContext {
 public:
  TEmfContext();

  // Starts a new metafile: default state, empty object table, the picture
  // frame of header mapped onto target (the same mapping as the header's own
  // placement: frame edges onto the first and last target unit, plus half a
  // unit so that integer coordinates address unit centres).
  void Reset(const TEmfHeader& header, const TMetafileRect& target);

  // Plays one record: updates state, objects and the path. Drawing records
  // only move the current position, or add their shape inside a path bracket.
  // Malformed records raise EFormatError.
  void PlayRecord(const TEmfRecord& record);

  // Logical coordinates to the target, everything included.
  TXForm GetWorldTransform() const;
  // The transform as recorded (SETWORLDTRANSFORM / MODIFYWORLDTRANSFORM) alone.
  const TXForm& GetRecordedTransform() const noexcept { return FState.World; }

  // The selected objects; false when the selection is not of that kind.
  bool GetCurrentPen(TEmfPen& pen) const;
  bool GetCurrentBrush(TEmfBrush& brush) const;
  // The colour a brush fills with: its own for a solid brush; for hatched and
  // monochrome pattern brushes the average of the pattern in the current
  // colours (over white where the background mode is transparent).
  TColor GetFillColor(const TEmfBrush& brush) const;
  // The pattern a hatched or monochrome pattern brush tiles with; false for
  // brushes that fill with one colour (solid and colour pattern brushes, and
  // patterns whose cells the placement shrinks below a quarter unit, which
  // fill with the pattern's average colour).
  bool GetBrushPattern(const TEmfBrush& brush, TEmfBrushPattern& pattern) const;
  const TEmfLogFont& GetCurrentFont() const noexcept { return FState.Font; }
  TColor GetTextColor() const noexcept { return FState.TextColor; }
  TColor GetBkColor() const noexcept { return FState.BkColor; }
  uint32_t GetBkMode() const noexcept { return FState.BkMode; }
  // Whether text fills its character cells with the background colour: the
  // opaque mode, where the picture sets it. Files that never set a mode (our
  // own recordings among them) draw text over what is there, as they
  // always have been drawn here.
  bool GetOpaqueText() const noexcept { return FState.BkModeSet && FState.BkMode == 2; }
  uint32_t GetPolyFillMode() const noexcept { return FState.FillMode; }
  uint32_t GetMapMode() const noexcept { return FState.MapMode; }
  uint32_t GetArcDirection() const noexcept { return FState.ArcDirection; }
  uint32_t GetTextAlign() const noexcept { return FState.TextAlign; }
  TEmfPoint GetCurrentPosition() const noexcept { return FState.Position; }
  // Moves the current position (logical units, rounded), as text drawn under
  // TA_UPDATECP does.
  void SetCurrentPosition(double x, double y) { SetPosition(x, y); }
  // Number of states SAVEDC has pushed.
  size_t GetSaveLevel() const noexcept { return FSaved.size(); }
  const TEmfHeader& GetHeader() const noexcept { return FHeader; }

  // Path brackets, as the BEGINPATH / ENDPATH / ABORTPATH records do them.
  void BeginPath();
  void EndPath();
  void AbortPath();
  bool InPathBracket() const noexcept { return FPathOpen; }
  // The path of the last closed bracket in logical coordinates (rounded to
  // integers) with one type byte each; empty inside an open bracket.
  std::vector<TPathPoint> GetPath() const;
  // The same path on the target, unrounded.
  std::vector<TTargetPoint> GetTargetPath() const;

  // The bitmap of a STRETCHDIBITS, STRETCHBLT or BITBLT record as a 24-bit
  // raster of the source size, taken from the source origin.
  static void RecordBitmap(const TEmfRecord& record, TBitmap& raster);

 private:
  struct TObject {
    enum class TKind { Pen, Brush, Font, Palette } Kind = TKind::Pen;
    TEmfPen Pen;
    TEmfBrush Brush;
    TEmfLogFont Font;
  };
  struct TState {
    std::optional<TObject> Pen;    // selected pen (a copy: deleting the object keeps it selected)
    std::optional<TObject> Brush;
    TEmfLogFont Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    uint32_t BkMode = 2;  // opaque
    bool BkModeSet = false;  // a SETBKMODE record chose the mode
    uint32_t FillMode = ALTERNATE;
    uint32_t MapMode = MM_TEXT;
    uint32_t ArcDirection = AD_COUNTERCLOCKWISE;
    uint32_t TextAlign = 0;
    TEmfPoint WindowOrg, ViewportOrg;
    TEmfSize WindowExt{1, 1}, ViewportExt{1, 1};
    TXForm World;
    TEmfPoint Position;
    TEmfPoint BrushOrg;
  };
  // A point kept both as drawn (logical) and on the target, with the transform
  // generation it was drawn under, so read-back is exact while the transform
  // stays the same.
  struct TStoredPoint {
    double Lx = 0, Ly = 0;
    double Tx = 0, Ty = 0;
    uint64_t Generation = 0;
    uint8_t Type = PT_MOVETO;
  };
  struct TMatrix {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;  // x' = A x + C y + E, y' = B x + D y + F
  };

  static TEmfBrush PatternBrush(const TEmfRecord& record);
  void Select(uint32_t index);
  void Store(uint32_t index, TObject object);
  uint32_t CheckedIndex(const TEmfRecord& record, uint32_t index) const;
  void StockObject(uint32_t which);
  void UpdateTransform();
  TMatrix PageMatrix() const;
  void ApplyIsotropic();

  // Playback: one step per record type, given the record and a reader
  // positioned after its type and size.
  using TRecordStep = void (TEmfContext::*)(const TEmfRecord& record, TByteReader& r);
  // The step that plays a record type; null for types that change nothing read back.
  static TRecordStep StepFor(uint32_t type) noexcept;
  // State.
  void PlaySetExtent(const TEmfRecord& record, TByteReader& r);
  void PlaySetOrigin(const TEmfRecord& record, TByteReader& r);
  void PlayScaleExtent(const TEmfRecord& record, TByteReader& r);
  void PlaySetMapMode(const TEmfRecord& record, TByteReader& r);
  void PlaySetBrushOrigin(const TEmfRecord& record, TByteReader& r);
  void PlaySetBkMode(const TEmfRecord& record, TByteReader& r);
  void PlaySetPolyFillMode(const TEmfRecord& record, TByteReader& r);
  void PlaySetTextAlign(const TEmfRecord& record, TByteReader& r);
  void PlaySetColor(const TEmfRecord& record, TByteReader& r);
  void PlaySetArcDirection(const TEmfRecord& record, TByteReader& r);
  void PlayMoveTo(const TEmfRecord& record, TByteReader& r);
  void PlaySaveDC(const TEmfRecord& record, TByteReader& r);
  void PlayRestoreDC(const TEmfRecord& record, TByteReader& r);
  void PlaySetWorldTransform(const TEmfRecord& record, TByteReader& r);
  void PlayModifyWorldTransform(const TEmfRecord& record, TByteReader& r);
  // Objects.
  void PlaySelectObject(const TEmfRecord& record, TByteReader& r);
  void PlayDeleteObject(const TEmfRecord& record, TByteReader& r);
  void PlayCreatePen(const TEmfRecord& record, TByteReader& r);
  void PlayExtCreatePen(const TEmfRecord& record, TByteReader& r);
  void PlayCreateBrush(const TEmfRecord& record, TByteReader& r);
  void PlayCreatePatternBrush(const TEmfRecord& record, TByteReader& r);
  void PlayCreateFont(const TEmfRecord& record, TByteReader& r);
  void PlayCreatePalette(const TEmfRecord& record, TByteReader& r);
  void PlaySelectPalette(const TEmfRecord& record, TByteReader& r);
  // Paths.
  void PlayBeginPath(const TEmfRecord& record, TByteReader& r);
  void PlayEndPath(const TEmfRecord& record, TByteReader& r);
  void PlayAbortPath(const TEmfRecord& record, TByteReader& r);
  void PlayCloseFigure(const TEmfRecord& record, TByteReader& r);
  void PlayUsePath(const TEmfRecord& record, TByteReader& r);
  void PlayFlattenPath(const TEmfRecord& record, TByteReader& r);
  // Shapes.
  void PlayPolyBezier(const TEmfRecord& record, TByteReader& r);
  void PlayPolyline(const TEmfRecord& record, TByteReader& r);
  void PlayPolylineTo(const TEmfRecord& record, TByteReader& r);
  void PlayPolyPolyline(const TEmfRecord& record, TByteReader& r);
  void PlayPolyDraw(const TEmfRecord& record, TByteReader& r);
  void PlayLineTo(const TEmfRecord& record, TByteReader& r);
  void PlayRectangle(const TEmfRecord& record, TByteReader& r);
  void PlayEllipse(const TEmfRecord& record, TByteReader& r);
  void PlayRoundRect(const TEmfRecord& record, TByteReader& r);
  void PlayArc(const TEmfRecord& record, TByteReader& r);
  void PlayAngleArc(const TEmfRecord& record, TByteReader& r);
  // Records whose fields are checked, though playback keeps nothing of them.
  void CheckStretchDiBits(const TEmfRecord& record, TByteReader& r);
  void CheckBitBlt(const TEmfRecord& record, TByteReader& r);
  void CheckTextOut(const TEmfRecord& record, TByteReader& r);
  void CheckComment(const TEmfRecord& record, TByteReader& r);

  // Path building in logical coordinates.
  void AddPoint(double x, double y, uint8_t type);
  void MoveTo(double x, double y);
  void LineFromCurrent(double x, double y);
  void CloseFigure();
  void AddPolyline(const std::vector<TEmfPoint>& points, bool close);
  void AddBeziers(const std::vector<TEmfPoint>& points, bool fromCurrent);
  void AddPolyDraw(const emf::TPolyDraw& draw);
  void AddArc(const TMetafileRect& box, TEmfPoint start, TEmfPoint end, uint32_t kind);
  void AddEllipse(const TMetafileRect& box);
  void AddRectangle(const TMetafileRect& box);
  void AddRoundRect(const TMetafileRect& box, TEmfSize corner);
  void AddAngleArc(const TEmfRecord& record);
  void ArcSegments(double cx, double cy, double rx, double ry, double a0, double sweep);
  void SetPosition(double x, double y);

  TEmfHeader FHeader;
  TMatrix FPlacement;  // reference device pixels to target
  TMatrix FFull;       // logical to target
  uint64_t FGeneration = 0;
  TState FState;
  std::vector<TState> FSaved;
  std::vector<std::optional<TObject>> FObjects;
  std::vector<TStoredPoint> FPath;
  bool FPathOpen = false;
  bool FFigureOpen = false;
};

// A bitmap header whose colour table is shorter than its colour count says,
// completed with black entries; empty when the table is complete.
std::string CompleteColourTable(std::string_view info);

// Called for every record in order with the context it is being played onto.
// The callback plays the record itself (context.PlayRecord) when it wants its
// effect, before or after reading state; returning false stops the enumeration.
using TEmfRecordProc = std::function<bool(TEmfContext& context, const TEmfRecord& record)>;

// Enumerates the metafile's records onto context with the picture frame placed on target.
void EnumMetafile(const TMetafile& metafile, TEmfContext& context, const TMetafileRect& target,
                  const TEmfRecordProc& proc);
// Plays every record (the callback of EnumMetafile that only plays).
void PlayMetafile(const TMetafile& metafile, TEmfContext& context, const TMetafileRect& target);

// A new platform font describing the font and text colour selected in dc: its
// height (logical units of dc, negative for the em height), bold from weight 700,
// italic, underline and strike-out when their byte is exactly 1, character set,
// face name, pitch and colour. Orientation receives the font's escapement in
// tenths of a degree. A height beyond kMaxFontFromDCHeight either way is capped
// there: a picture's font record is outside input, and faces are measured in
// 32-bit pixels.
constexpr int32_t kMaxFontFromDCHeight = 65536;
std::unique_ptr<TFont> FontFromDC(const TEmfContext& dc, int32_t& Orientation);

}  // namespace folium

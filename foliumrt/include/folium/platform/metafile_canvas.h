#pragma once
// A drawing surface that records into a TMetafile: every call becomes EMF
// records, and the picture (header, records, end-of-file record) replaces the
// metafile's content when the canvas is destroyed, or at Close.
//
// Coordinates are logical units; with the default mapping (MM_TEXT, identity
// world transform) one unit is one pixel of the reference device, a 96 dpi screen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <folium/export.h>
#include <folium/platform/emf_objects.h>

namespace folium {

class TBitmap;
class TFontHandle;
class TMetafile;

class FOLIUM_API TMetafileCanvas {
 public:
  explicit TMetafileCanvas(TMetafile& metafile);
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;
  ~TMetafileCanvas();

  // Ends the recording and hands the picture to the metafile; later calls record nothing.
  void Close();

  // Drawing objects. A pen with cap or join bits, or a geometric width,
  // becomes an extended pen; otherwise a simple one.
  void SetPen(const TEmfPen& pen);
  void SetBrush(const TEmfBrush& brush);
  void SetFont(const TEmfLogFont& font);
  // One of the stock objects (WHITE_BRUSH, NULL_PEN, ...).
  void SelectStockObject(uint32_t which);
  void SetTextColor(TColor color);
  void SetBkMode(uint32_t mode);
  void SetPolyFillMode(uint32_t mode);
  void SetArcDirection(uint32_t direction);

  // Mapping and transforms.
  void SetMapMode(uint32_t mode);
  void SetWindowOrg(int32_t x, int32_t y);
  void SetWindowExt(int32_t cx, int32_t cy);
  void SetViewportOrg(int32_t x, int32_t y);
  void SetViewportExt(int32_t cx, int32_t cy);
  void SetWorldTransform(const TXForm& xform);
  void ModifyWorldTransform(const TXForm& xform, uint32_t mode);
  void SaveDC();
  void RestoreDC(int32_t which);

  // Shapes (boxes include their left and top edges and exclude the right and bottom ones).
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth, int32_t cornerHeight);
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Arc-based shapes run from the ray through (x3, y3) to the ray through (x4, y4).
  void Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Polygon(const std::vector<TEmfPoint>& points);
  void Polyline(const std::vector<TEmfPoint>& points);
  // 1 + 3n points: a start point and n curves of two control points and an end point.
  void PolyBezier(const std::vector<TEmfPoint>& points);

  // Path brackets and painting with the path.
  void BeginPath();
  void EndPath();
  void CloseFigure();
  void AbortPath();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();

  // Text at (x, y) in the current font (its escapement included) and text colour.
  void TextOut(int32_t x, int32_t y, const std::u16string& text);
  // The raster stretched onto the rectangle, as a 24-bit device-independent bitmap.
  void StretchDraw(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& bitmap);
  // A comment record carrying data as it is.
  void Comment(std::string_view data);

 private:
  // Starts a record of the given type; Finish fills in its size.
  std::string& Begin(uint32_t type);
  void Finish();
  void Put32(uint32_t v);
  void PutI32(int32_t v) { Put32(static_cast<uint32_t>(v)); }
  void PutF32(float v);
  void PutRect(int32_t l, int32_t t, int32_t r, int32_t b);
  void PutXForm(const TXForm& x);
  void Simple(uint32_t type, std::initializer_list<int32_t> values);
  void Box(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b);
  void ArcRecord(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x3, int32_t y3, int32_t x4,
                 int32_t y4);
  void Poly(uint32_t type, const std::vector<TEmfPoint>& points);
  // Replaces the object of one kind (slot pair) with a new one selected.
  uint32_t NextSlot(int kind);
  // Bounds: the logical point as the reference device sees it (world transform applied).
  void Touch(double x, double y, double margin = 0);
  // The advances a text record carries: the selected font's, in logical units,
  // rounded so that each character's position is rounded; empty when no face
  // can be opened for the font.
  std::vector<int32_t> Advances(const std::u16string& text, size_t count);

  TMetafile* FMetafile;
  std::string FRecords;
  size_t FRecordStart = 0;
  uint32_t FCount = 0;
  bool FClosed = false;
  uint32_t FSlot[3] = {0, 0, 0};  // pen, brush, font: the slot in use
  TXForm FWorld;
  std::vector<TXForm> FSavedWorld;
  int32_t FPenWidth = 1;
  TEmfLogFont FFont;                      // the selected font (the platform's default until SetFont)
  std::shared_ptr<TFontHandle> FMeasure;  // its face at a large em, opened on first use
  double FMeasureScale = 0;               // logical units per unit of FMeasure's advances
  bool FAny = false;
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
};

}  // namespace folium

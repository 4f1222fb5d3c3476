#pragma once
// The abstract drawing target of the layout tree. One implementation writes
// page content, another only records where link destinations are.

#include <cstdint>
#include <string>

#include <folium/core/types.h>
#include <folium/export.h>

namespace folium {

class TFont;
class TGraphic;
class TRenderAtom;
class TTextMeasurer;

class FOLIUM_API TRenderWriter {
 public:
  TRenderWriter() = default;
  TRenderWriter(const TRenderWriter&) = delete;
  TRenderWriter& operator=(const TRenderWriter&) = delete;
  virtual ~TRenderWriter();

  // A line from (x, y) to (x + dx, y + dy) points, DrawThinkness wide, in DrawColor.
  virtual void DrawLine(int32_t x, int32_t y, int32_t dx, int32_t dy) = 0;
  // The outline of a rectangle with the same pen.
  virtual void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // A filled rectangle without outline.
  virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t color) = 0;
  // One word; x and y in hundredths of a point, y the top of the word's text box.
  virtual void DrawWord(int32_t x, int32_t y, const std::u16string& Word, const TFont& Font) = 0;
  // The graphic scaled into the rectangle; Raster asks for a raster image even
  // for vector graphics.
  virtual void DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, const TGraphic& Image,
                         bool Raster) = 0;
  // A clickable area (left, top, right, bottom in points) leading to Target.
  virtual void SetLink(const std::string& Target, const TRect& Bounds) = 0;
  // The atom Obj, drawn at (X, Y), is the destination named Target.
  virtual void ResolveLink(const std::string& Target, int32_t X, int32_t Y, TRenderAtom* Obj) = 0;
  // 1-based page of the destination named Target, 0 when there is none.
  virtual int32_t GetLinkPageNumber(const std::string& Target) = 0;
  // Clips everything until the matching RemoveClip.
  virtual void SetClip(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void RemoveClip() = 0;

  // Tagged output. The layout calls these only while Tagging is set: each
  // BeginTag opens a structure element as a child of the one open (Atom the
  // atom that makes it, or null; Continued: the element continues the last
  // child of that role, split at a page end), EndTag closes it. Between
  // BeginArtifact and EndArtifact everything drawn is decoration, outside the
  // structure (running headers and footers, header rows repeated on a
  // continuation page).
  virtual void BeginTag(TTagRole /*Role*/, const TRenderAtom* /*Atom*/, bool /*Continued*/) {}
  virtual void EndTag() {}
  virtual void BeginArtifact() {}
  virtual void EndArtifact() {}

  int32_t DrawThinkness = 0;  // line width in points for DrawLine and DrawRect
  int32_t DrawColor = 0;      // stroke colour, 0x00BBGGRR
  int32_t CurPageNum = 0;     // page being drawn, 1-based; 0 in the link pass
  int32_t TotalPages = 0;     // pages of the document; 0 in the link pass
  // Measures the page numbers drawn; not owned. Null: each atom's own Measurer().
  TTextMeasurer* Measurer = nullptr;
  // Whether the writer builds a structure tree (see BeginTag).
  bool Tagging = false;
};

}  // namespace folium

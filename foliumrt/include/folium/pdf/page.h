#pragma once
// The content stream of one page and the little drawing state kept while the
// page is filled. Coordinates are points from the top-left corner, y downwards:
// the stream starts with a transform that flips the y axis. Every operator
// group begins with one space.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/core/types.h>
#include <folium/export.h>
#include <folium/pdf/object.h>
#include <folium/pdf/word.h>
#include <folium/platform/emf_objects.h>
#include <folium/platform/metafile.h>

namespace folium {

class TEmfContext;
struct TEmfRecord;
class TGraphic;

class FOLIUM_API TPdfPage : public TPdfStream {
 public:
  TPdfPage(TCreateKey key, TPoint PageSize);
  ~TPdfPage() override;

  int32_t GetPageWidth() const noexcept { return FPageSize.x; }
  int32_t GetPageHeight() const noexcept { return FPageSize.y; }
  // The words added to the page, in order of addition.
  const std::vector<TPdfWord>& GetWords() const noexcept { return FWords; }

  // Colours (0x00BBGGRR or system-colour references) are written only when
  // they differ from the colour in force.
  void WriteFillColor(int32_t color);
  void WriteStrokeColor(int32_t color);
  void WriteStrokeWidth(int32_t width);
  void WriteLine(int32_t left, int32_t top, int32_t width, int32_t height);
  void WriteRect(int32_t left, int32_t top, int32_t width, int32_t height);
  void WriteFillRect(int32_t left, int32_t top, int32_t width, int32_t height);
  // The layout's lines, outlines and filled rectangles, with their colour
  // (and pen width). A shape that directly follows one painted the same way,
  // nothing written or no word placed in between, joins its path: a grid
  // becomes one path of "m l" pairs stroked once, the stripes of one colour one
  // path of rectangles filled once, and a filled rectangle that continues the
  // one before it on its right becomes one with it. Only neighbours in the
  // stream are joined, so what paints over what never changes.
  void StrokeLine(int32_t color, int32_t lineWidth, int32_t left, int32_t top, int32_t width, int32_t height);
  void StrokeRect(int32_t color, int32_t lineWidth, int32_t left, int32_t top, int32_t width, int32_t height);
  void FillRect(int32_t color, int32_t left, int32_t top, int32_t width, int32_t height);
  // The closed ellipse inscribed in the rectangle, without a painting operator.
  void WriteArc(int32_t left, int32_t top, int32_t width, int32_t height);
  // Places a picture into the rectangle; a picture drawn again reuses its image object.
  void WriteImage(int32_t left, int32_t top, int32_t width, int32_t height, const TGraphic* graphic, bool raster);
  // Translates the metafile's records into vector operators inside the
  // rectangle (points), clipped to it (metafile_translation.cpp).
  void WriteMetaFile(int32_t x, int32_t y, int32_t width, int32_t height, const TMetafile& emf);
  // Saves the graphics state and intersects the clip with the rectangle.
  void SetClip(int32_t x, int32_t y, int32_t width, int32_t height);
  // Restores the state saved by the matching SetClip.
  void RemoveClip();

  // Records a positioned word (x, y in hundredths of a point) in the current
  // text font of the context; it is written as text when the document is generated.
  void AddWordW(std::u16string_view Word, int32_t x, int32_t y);
  // Word in the 8-bit code page.
  void AddWord(std::string_view Word, int32_t x, int32_t y);
  // Room for count words: a page of a document is usually about as full as the one before.
  void ReserveWords(size_t count) { FWords.reserve(count); }
  // Whether words were recorded on the page, parked or not.
  bool HasWords() const noexcept { return !FWords.empty() || FParkedWords != 0; }
  // Moves the finished page's content and recorded words to the end of spill
  // and gives back their memory: a long document keeps only its current page
  // in memory. The page reads them back when it is written (PrintFull), merges
  // its text then and gives the memory back again once written.
  void Park(std::FILE* spill);
  bool IsParked() const noexcept { return FParkedAt >= 0; }
  // Reads a parked page's content and words back.
  void Unpark();
  void PrintFull() override;
  // Gives back the memory of the recorded words once they are written as text.
  void ReleaseWords() noexcept {
    std::vector<TPdfWord>().swap(FWords);
    std::vector<std::unique_ptr<char16_t[]>>().swap(FWordText);
    FWordTextNext = nullptr;
    FWordTextFree = 0;
  }

  // Appends " r g b op" for a resolved 0x00BBGGRR colour, each component
  // of 255 in its shortest form with at most three decimals ("1 0.502 0").
  static void AppendColor(std::string& out, int32_t rgb, std::string_view op);

  // The colour caches: -1 means nothing recorded, so the next colour is written.
  int32_t GetCurFillColor() const noexcept { return FCurFillColor; }
  void SetCurFillColor(int32_t color) noexcept { FCurFillColor = color; }
  int32_t GetCurStrokeColor() const noexcept { return FCurStrokeColor; }
  void SetCurStrokeColor(int32_t color) noexcept { FCurStrokeColor = color; }

 private:
  // Writes " a b ... op" with the integer operands.
  void WriteOperator(std::initializer_list<int64_t> operands, std::string_view op);
  // How the path written last is painted.
  enum class TPathPaint : uint8_t { None, Stroke, Fill };
  // Before a shape painted by paint (with lineWidth for a stroke): reopens the
  // path written last when it ends the stream, is painted the same way and no
  // word was placed since, by taking back its painting operator. Otherwise a
  // stroke gets its line width written. Returns whether it reopened the path.
  bool ReopenPath(TPathPaint paint, int32_t lineWidth);
  // Paints the path and records where it ends.
  void ClosePath(TPathPaint paint, int32_t lineWidth);
  // Translates one record and plays it onto the measuring context.
  FOLIUM_LOCAL void ProcessMetaRecord(TEmfContext& dc, const TEmfRecord& rec);
  // The steps of the translation. The context's transform, pen and brush
  // made those of the stream (pen and brush: false when they paint nothing).
  FOLIUM_LOCAL void MetaTransform(const TEmfContext& dc);
  FOLIUM_LOCAL bool MetaPen(const TEmfContext& dc);
  FOLIUM_LOCAL bool MetaBrush(const TEmfContext& dc);
  // The context's path as construction operators, and the path painted.
  FOLIUM_LOCAL void MetaPath(const TEmfContext& dc);
  FOLIUM_LOCAL void MetaStroke(const TEmfContext& dc);
  FOLIUM_LOCAL void MetaFill(const TEmfContext& dc);
  FOLIUM_LOCAL void MetaFillStroke(const TEmfContext& dc);
  // Records: a shape (played as the context's path), the header's
  // placement, a bitmap, a text.
  FOLIUM_LOCAL void MetaShape(TEmfContext& dc, const TEmfRecord& rec, bool closed);
  FOLIUM_LOCAL void MetaHeader(const TEmfContext& dc);
  FOLIUM_LOCAL void MetaBitmap(const TEmfContext& dc, const TEmfRecord& rec);
  FOLIUM_LOCAL void MetaText(TEmfContext& dc, const TEmfRecord& rec);

  std::vector<TPdfWord> FWords;
  // The words' text, in blocks that never move once written (the words
  // refer to it), so that a word costs no allocation of its own.
  std::vector<std::unique_ptr<char16_t[]>> FWordText;
  char16_t* FWordTextNext = nullptr;  // where the last block's free room starts
  size_t FWordTextFree = 0;           // and how long it is
  // Metafile translation state: inside a path bracket; the cap and join
  // whose operators were written last (-1: none); the target rectangle and
  // picture frame; the last window extent seen on this page; the world
  // transform whose "cm" was written last (all zero at a metafile's start).
  bool FMetaPathActive = false;
  int32_t FMetaCapStyle = -1;
  int32_t FMetaJoinStyle = -1;
  std::string FMetaDash;  // the dash operator written last in the metafile's state; empty: solid
  TMetafileRect FMetaRect;
  TMetafileRect FMetaFrame;
  TEmfSize FMetaExt;
  TXForm FCurMatrix{0, 0, 0, 0, 0, 0};
  size_t FPathEnd = 0;        // stream size after the path written last by StrokeLine, StrokeRect or FillRect
  size_t FPathWords = 0;      // words placed before it ended
  int32_t FPathWidth = 0;     // its line width, when stroked
  TPathPaint FPathPaint = TPathPaint::None;
  // The last rectangle of the filled path written last, and where its
  // operator starts in the stream.
  struct TFillBox {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  } FFill;
  size_t FFillAt = 0;
  int32_t FCurFillColor = 0;
  int32_t FCurStrokeColor = 0;
  [[maybe_unused]] int32_t FCurLineWidth = 0;  // line widths are written on every call, never cached
  TPoint FPageSize;
  std::FILE* FSpill = nullptr;  // where the parked page is, not owned
  int64_t FParkedAt = -1;       // its offset there; -1 when the page is in memory
  size_t FParkedWords = 0;      // the words it parked
};

}  // namespace folium

#pragma once
// The content stream of one page and the little drawing state kept while the
// page is filled. Coordinates are points from the top-left corner, y downwards:
// the stream starts with a transform that flips the y axis. Every operator
// group begins with one space.

#include <cstdint>
#include <memory>
#include <vector>

#include <folium/core/types.h>
#include <folium/pdf/object.h>
#include <folium/pdf/word.h>

namespace folium {

class TGraphic;

class TPdfPage : public TPdfStream {
 public:
  TPdfPage(TCreateKey key, TPoint PageSize);
  ~TPdfPage() override;

  int32_t GetPageWidth() const noexcept { return FPageSize.x; }
  int32_t GetPageHeight() const noexcept { return FPageSize.y; }
  // The words added to the page, in order of addition.
  const std::vector<std::unique_ptr<TPdfWord>>& GetWords() const noexcept { return FWords; }

  // Colours (0x00BBGGRR or system-colour references) are written only when
  // they differ from the colour in force.
  void WriteFillColor(int32_t color);
  void WriteStrokeColor(int32_t color);
  void WriteStrokeWidth(int32_t width);
  void WriteLine(int32_t left, int32_t top, int32_t width, int32_t height);
  void WriteRect(int32_t left, int32_t top, int32_t width, int32_t height);
  void WriteFillRect(int32_t left, int32_t top, int32_t width, int32_t height);
  // The closed ellipse inscribed in the rectangle, without a painting operator.
  void WriteArc(int32_t left, int32_t top, int32_t width, int32_t height);
  // Places a picture into the rectangle; a picture drawn again reuses its image object.
  void WriteImage(int32_t left, int32_t top, int32_t width, int32_t height, const TGraphic* graphic, bool raster);
  // Saves the graphics state and intersects the clip with the rectangle.
  void SetClip(int32_t x, int32_t y, int32_t width, int32_t height);
  // Restores the state saved by the matching SetClip.
  void RemoveClip();

  // The colour caches: -1 means nothing recorded, so the next colour is written.
  int32_t GetCurFillColor() const noexcept { return FCurFillColor; }
  void SetCurFillColor(int32_t color) noexcept { FCurFillColor = color; }
  int32_t GetCurStrokeColor() const noexcept { return FCurStrokeColor; }
  void SetCurStrokeColor(int32_t color) noexcept { FCurStrokeColor = color; }

 private:
  std::vector<std::unique_ptr<TPdfWord>> FWords;
  int32_t FCurFillColor = 0;
  int32_t FCurStrokeColor = 0;
  [[maybe_unused]] int32_t FCurLineWidth = 0;  // line widths are written on every call, never cached
  TPoint FPageSize;
};

}  // namespace folium

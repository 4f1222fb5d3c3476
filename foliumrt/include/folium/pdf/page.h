#pragma once
// The content stream of one page and the little drawing state kept while the
// page is filled. Coordinates are points from the top-left corner, y downwards:
// the stream starts with a transform that flips the y axis.

#include <cstdint>
#include <memory>
#include <vector>

#include <folium/core/types.h>
#include <folium/pdf/object.h>
#include <folium/pdf/word.h>

namespace folium {

class TPdfPage : public TPdfStream {
 public:
  TPdfPage(TCreateKey key, TPoint PageSize);
  ~TPdfPage() override;

  int32_t GetPageWidth() const noexcept { return FPageSize.x; }
  int32_t GetPageHeight() const noexcept { return FPageSize.y; }
  // The words added to the page, in order of addition.
  const std::vector<std::unique_ptr<TPdfWord>>& GetWords() const noexcept { return FWords; }

 private:
  std::vector<std::unique_ptr<TPdfWord>> FWords;
  int32_t FCurFillColor = 0;
  int32_t FCurStrokeColor = 0;
  int32_t FCurLineWidth = 0;
  TPoint FPageSize;
};

}  // namespace folium

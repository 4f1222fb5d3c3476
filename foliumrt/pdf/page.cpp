#include <folium/pdf/page.h>

namespace folium {

TPdfPage::TPdfPage(TCreateKey key, TPoint PageSize) : TPdfStream(key), FPageSize(PageSize) {
  // Origin at the top-left corner with y growing downwards; projecting square line caps.
  WriteFmt("1 0 0 -1 0 %d cm 2 J", {PageSize.y});
}

TPdfPage::~TPdfPage() = default;

}  // namespace folium

#include <folium/core/exception.h>

namespace folium {

// Out of line so that the type information lives in the library and exceptions
// are caught by type across the shared-library boundary.
EFolium::~EFolium() = default;

}  // namespace folium

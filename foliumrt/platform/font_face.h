#pragma once
// Which installed face a font's name and style stand for. The font registry
// (fonts/) decides that, so that a document is written with the faces it was
// measured with; the platform layer only asks, through the function the
// registry sets here when the library loads. Without one, a font is resolved
// by name through fontconfig.

#include <cstdint>
#include <string>
#include <string_view>

namespace folium {

// Sets fileName and faceIndex to the face that name, bold and italic stand for.
using TFaceResolver = void (*)(std::u16string_view name, bool bold, bool italic, std::string& fileName,
                               int32_t& faceIndex);

void SetFaceResolver(TFaceResolver resolver) noexcept;

}  // namespace folium

#include <folium/platform/metafile.h>

#include <algorithm>

#include <folium/platform/emf.h>
#include <folium/platform/stream.h>

namespace folium {

namespace {

int32_t Extent(int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high} - low + 1, 0, kMaxPictureSide));
}

}  // namespace

int32_t TMetafile::GetWidth() const { return Empty() ? 0 : Extent(FBounds.Left, FBounds.Right); }
int32_t TMetafile::GetHeight() const { return Empty() ? 0 : Extent(FBounds.Top, FBounds.Bottom); }

void TMetafile::LoadFromBytes(std::string_view bytes) {
  const TEmfHeader header = TEmfReader::Validate(bytes);
  FData.assign(bytes);
  FBounds = header.Bounds;
  FFrame = header.Frame;
}

void TMetafile::SaveToStream(TStream& stream) const { stream.WriteString(FData); }

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  copy->FData = FData;
  copy->FBounds = FBounds;
  copy->FFrame = FFrame;
  copy->FRecordingWidth = FRecordingWidth;
  copy->FRecordingHeight = FRecordingHeight;
  return copy;
}

}  // namespace folium

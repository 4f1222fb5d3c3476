#include <folium/platform/metafile.h>

#include <algorithm>

#include <folium/core/byte_reader.h>
#include <folium/platform/stream.h>

namespace folium {

namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kMinHeaderSize = 88;

TMetafileRect ReadRect(TByteReader& r) {
  TMetafileRect rect;
  rect.Left = r.I32LE();
  rect.Top = r.I32LE();
  rect.Right = r.I32LE();
  rect.Bottom = r.I32LE();
  return rect;
}

int32_t Extent(int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high} - low + 1, 0, kMaxPictureSide));
}

}  // namespace

int32_t TMetafile::GetWidth() const { return Empty() ? 0 : Extent(FBounds.Left, FBounds.Right); }
int32_t TMetafile::GetHeight() const { return Empty() ? 0 : Extent(FBounds.Top, FBounds.Bottom); }

void TMetafile::Draw(TBitmap&) const {}

void TMetafile::LoadFromBytes(std::string_view bytes) {
  TByteReader r(bytes, "EMF picture");
  if (bytes.size() < kMinHeaderSize) r.Fail("file shorter than its header record");
  const uint32_t type = r.U32LE();
  const uint32_t size = r.U32LE();
  const TMetafileRect bounds = ReadRect(r);
  const TMetafileRect frame = ReadRect(r);
  const uint32_t signature = r.U32LE();
  r.Skip(4);  // version
  const uint32_t total = r.U32LE();
  if (type != kEmrHeader || signature != kEmfSignature) r.Fail("missing EMF header record");
  if (size < kMinHeaderSize || size % 4 != 0 || size > bytes.size()) r.Fail("invalid header record size " + std::to_string(size));
  if (total < size || total > bytes.size()) r.Fail("stated file size " + std::to_string(total) + " does not fit the data");
  FData.assign(bytes);
  FBounds = bounds;
  FFrame = frame;
}

void TMetafile::SaveToStream(TStream& stream) const { stream.WriteString(FData); }

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  copy->FData = FData;
  copy->FBounds = FBounds;
  copy->FFrame = FFrame;
  return copy;
}

}  // namespace folium

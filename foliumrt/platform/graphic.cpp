/*
 * Holds what graphics share: file loading passes through the stream loader into LoadFromBytes,
 * saving ends in SaveToStream, and one process-wide pixel limit serves decoders such as the JPEG
 * one.
 */
#include <folium/platform/graphic.h>

#include <atomic>

#include <folium/platform/stream.h>

namespace folium {

namespace {
std::atomic<uint64_t> NextSerial{1};
std::atomic<int64_t> MaxPixels{kMaxPicturePixels};
}  // namespace

int64_t MaxPicturePixels() noexcept { return MaxPixels.load(std::memory_order_relaxed); }

void SetMaxPicturePixels(int64_t pixels) noexcept {
  // Zero or a negative count, say -5, restores the default instead of refusing every picture.
  MaxPixels.store(pixels < 1 ? kMaxPicturePixels : pixels, std::memory_order_relaxed);
}

// This default draws plainly, leaves the vector untouched and returns false.
bool TGraphic::DrawTransparent(TBitmap& target, std::vector<uint8_t>&) const {
  Draw(target);
  return false;
}

// Relaxed order suffices, since fetch_add alone gives concurrent constructions different serials,
// starting at 1.
TGraphic::TGraphic() : FSerial(NextSerial.fetch_add(1, std::memory_order_relaxed)) {}

TGraphic::~TGraphic() = default;

void TGraphic::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadRest()); }

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, TFileMode::fmCreate);
  SaveToStream(file);
  file.Flush();
}

}  // namespace folium

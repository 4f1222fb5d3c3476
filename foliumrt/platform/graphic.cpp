#include <folium/platform/graphic.h>

#include <atomic>

#include <folium/platform/stream.h>

namespace folium {

namespace {
std::atomic<uint64_t> NextSerial{1};
}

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

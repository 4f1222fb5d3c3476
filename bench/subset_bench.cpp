// Subsetting: 255 characters of DejaVu Sans (many of them composites), the
// size of one PDF subset. The face's tables are held in memory, so this
// measures the subsetter, not the file system. Also the character map parse,
// which runs once per face.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fonts/sfnt_data.h"
#include "fonts/truetype.h"

using namespace folium;

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_SubsetDejaVu255(benchmark::State& state) {
  const auto face = TSfntFontData::LoadFromFile(kDejaVuSans);
  TTrueTypeReader reader;
  reader.SetFontData(face.get());
  const auto map = reader.ParseTtfCmapSection();
  // Printable Latin-1, then Latin Extended-A: 255 characters the face has.
  std::vector<int32_t> chars;
  for (int32_t c = 0x21; c <= 0x17F && chars.size() < 255; ++c)
    if ((c < 0x7F || c > 0xA0) && map->Get(c) != 0) chars.push_back(c);
  int64_t bytes = 0;
  for (auto _ : state) {
    reader.GenerateTtfSubset(*face, *map, chars, "AAAAAA+DejaVuSans");
    bytes += reader.GetPageStream().GetSize();
  }
  state.SetBytesProcessed(bytes);
  state.counters["chars"] = static_cast<double>(chars.size());
}
BENCHMARK(BM_SubsetDejaVu255)->Unit(benchmark::kMillisecond);

void BM_CmapDejaVu(benchmark::State& state) {
  const auto face = TSfntFontData::LoadFromFile(kDejaVuSans);
  TTrueTypeReader reader;
  reader.SetFontData(face.get());
  for (auto _ : state) benchmark::DoNotOptimize(reader.ParseTtfCmapSection());
}
BENCHMARK(BM_CmapDejaVu)->Unit(benchmark::kMillisecond);

}  // namespace

// Measuring text: the cost of StringWidthW per character once a font's widths are known.

#include <benchmark/benchmark.h>

#include <string>

#include <folium/fonts/font_manager.h>

namespace folium {
namespace {

void BM_StringWidthW(benchmark::State& state) {
  TFontManager& fm = FontManager();
  fm.Reset();
  fm.SelectFont("Arial", false, false);
  const std::u16string sample = u"The quick brown fox jumps over the lazy dog, 0123456789 times. ";
  std::u16string text;
  while (text.size() < 1000000) text += sample;
  text.resize(1000000);
  for (auto _ : state) benchmark::DoNotOptimize(fm.StringWidthW(text));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StringWidthW)->Unit(benchmark::kMillisecond);

// The first measurement of each character in a fresh logical font: reads the face's
// character map and asks FreeType for the advance.
void BM_FirstMeasurement(benchmark::State& state) {
  TFontManager& fm = FontManager();
  for (auto _ : state) {
    fm.Reset();
    fm.SelectFont("Arial", true, false);
    for (char16_t c = 0x21; c < 0x17F; ++c) benchmark::DoNotOptimize(fm.CharWidth(c));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (0x17F - 0x21));
}
BENCHMARK(BM_FirstMeasurement);

}  // namespace
}  // namespace folium

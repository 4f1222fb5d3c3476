// Printing a document context: many small objects, and one large stream.
// Compression is the baseline for the second case: printing should cost
// little beyond deflate itself.

#include <benchmark/benchmark.h>

#include <string>

#include <folium/pdf/context.h>
#include <folium/pdf/object.h>
#include <folium/pdf/page.h>
#include <folium/platform/stream.h>

using namespace folium;

namespace {

// Each printing benchmark builds a new context over a memory stream in every iteration, adds one
// page and calls Generate, so building the context is timed along with printing. The three
// large-stream cases work on identical text from TenMegabytes, which lets their times be
// subtracted from one another. They count input bytes as processed, while the small-object case
// counts the bytes written.
void BM_PdfPrintSmallObjects(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream out;
    TPdfContext context(&out, 595, 842, 0, 0, "", "");
    TPdfPage* page = context.AddPage();
    TPdfArray* holder = TPdfArray::Create();
    for (int i = 0; i < count; ++i) {
      // The list alternates keys and values. The rectangle moves with i, so i = 5 gives 5, 5, 15,
      // 15 and no two dictionaries are alike.
      TPdfDictionary* d = TPdfDictionary::Create({"Type", "Annot", "Subtype", "Link", "Border",
                                                   TPdfArray::Create({0, 0, 0}), "Rect",
                                                   TPdfArray::Create({i, i, i + 10, i + 10}), "T", "(label"});
      holder->Add(d);
    }
    context.GetCurPage()->Add("Annots", holder);
    (void)page;
    context.Generate(true);
    bytes += out.GetSize();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PdfPrintSmallObjects)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string TenMegabytes() {
  // Page-content-like text: compressible, not trivially so.
  std::string data;
  data.reserve(10 << 20);
  // A fixed seed makes every call return the same bytes, which the comparison between benchmarks
  // relies on. The unsigned arithmetic wraps at 32 bits by definition.
  uint32_t seed = 7;
  while (data.size() < (10u << 20)) {
    seed = seed * 1664525u + 1013904223u;
    // Each pass adds one move and one line, taking its three numbers from different shifts of the
    // seed. The first seed is 1025555898, which gives 498 719 m 443 20 l S. The loop ends on a
    // whole piece, so the text may run a few bytes past the limit.
    data += " " + std::to_string(seed % 600) + " " + std::to_string((seed >> 10) % 800) + " m " +
            std::to_string((seed >> 4) % 600) + " 20 l S";
  }
  return data;
}

void BM_PdfPrintLargeStream(benchmark::State& state) {
  const std::string data = TenMegabytes();
  for (auto _ : state) {
    TMemoryStream out;
    TPdfContext context(&out, 595, 842, 0, 0, "", "");
    context.AddPage()->Write(data);
    context.Generate(true);
    benchmark::DoNotOptimize(out.Data().data());
  }
  // Input size, not output size, is counted, so this rate compares directly with that of
  // BM_PdfCompressOnly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_PdfPrintLargeStream)->Unit(benchmark::kMillisecond);

// Baseline for the large stream: deflate alone on the same bytes.
void BM_PdfCompressOnly(benchmark::State& state) {
  const std::string data = TenMegabytes();
  for (auto _ : state) benchmark::DoNotOptimize(CompressStr(data));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_PdfCompressOnly)->Unit(benchmark::kMillisecond);

// Only the last four context arguments differ from BM_PdfPrintLargeStream, so the gap between the
// two times is the cost of encryption. Keep both loops in step.
void BM_PdfPrintLargeStreamEncrypted(benchmark::State& state) {
  const std::string data = TenMegabytes();
  for (auto _ : state) {
    TMemoryStream out;
    TPdfContext context(&out, 595, 842, 128, 0x7FFFF0C0, "o", "u");
    context.AddPage()->Write(data);
    context.Generate(true);
    benchmark::DoNotOptimize(out.Data().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_PdfPrintLargeStreamEncrypted)->Unit(benchmark::kMillisecond);

}  // namespace

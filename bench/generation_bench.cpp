// Whole documents generated end to end through the component: a 200-page prose
// document and a 100-page table, with pages per second and the process's peak
// memory. Layout, font subsetting, text merging, compression and output all count.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

using namespace folium;

namespace {

// Each benchmark run pairs one fill function, passed as a template argument, with the shared
// BM_Generate loop. Every iteration fills a fresh TFolium with the clock stopped, then times its
// generation into a memory stream. The benchmark argument is a target page count: it sizes the
// content and is also the number the page rate is computed from, so changing the density of a fill
// function shifts the reported rate.
TFont Font(int size = 11) {
  TFont font;
  font.SetName(u"Liberation Serif");
  font.SetSize(size);
  return font;
}

const std::u16string kProse =
    u"Generation lays the document out, cuts it into pages, draws every page twice (once to find the "
    u"anchors, once for real), embeds the subsets of the fonts used and writes the file in one pass.";

// The kernel keeps this as a high-water mark for the whole process, so it never falls: a later
// benchmark in the same run also reports the peak of those before it.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Paragraphs until the document has about `pages` pages of A4.
void FillProse(TFolium& folium, int pages) {
  TFoliumDocument& doc = folium.GetDocument();
  doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", Font(9), rtaCenter);
  TRenderCell* body = doc.GetSection(0);
  const TFont font = Font();
  // Nine paragraphs, each holding the prose twice, stand for one page, so 200 pages make 1,800
  // paragraphs.
  for (int i = 0; i < pages * 9; ++i) body->AddParagraph()->AddText(kProse + u" " + kProse, font, rtaJustify);
}

void FillTable(TFolium& folium, int pages) {
  TFoliumDocument& doc = folium.GetDocument();
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{80, 280, 80, 80});
  table->Border = 1;
  table->HasHeader = true;
  const TFont font = Font(10);
  for (int c = 0; c < 4; ++c) table->GetCells(c, 0)->AddText(u"Heading", font, rtaCenter);
  // Row 0 holds the headings, so data starts at 1; 100 pages give rows 1 to 4,500.
  for (int r = 1; r <= pages * 45; ++r) {
    const std::u16string n = Utf8ToWide(std::to_string(r));
    table->GetCells(0, r)->AddText(n, font, rtaRight);
    table->GetCells(1, r)->AddText(u"Row " + n + u" of the long table", font);
    table->GetCells(2, r)->AddText(n, font, rtaRight);
    table->GetCells(3, r)->AddText(n + u".00", font, rtaRight);
  }
  doc.GetSection(0)->AddParagraph()->AddItem(0, 0, std::move(table));
}

template <void (*Fill)(TFolium&, int)>
void BM_Generate(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  int64_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TFolium folium;
    Fill(folium, pages);
    TMemoryStream out;
    // The clock runs on to the end of the body, so destroying the stream and the document is timed
    // as well.
    state.ResumeTiming();
    folium.GenerateToStream(out);
    written += out.GetSize();
  }
  // A rate counter is divided by the measured time: 10 iterations of 200 pages in 5 seconds give
  // 400.
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMegabytes();
  state.SetBytesProcessed(written);
}

BENCHMARK(BM_Generate<FillProse>)->Name("Generation/prose")->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate<FillTable>)->Name("Generation/table")->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

// Pagination of documents from 10 to 10,000 pages, of prose paragraphs and of
// one long table. Each page's split should cost only that page's content, so
// the time per page stays flat as documents grow. The prose case also reports
// how many bytes the document holds per word.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include <folium/component/document.h>
#include <folium/component/folium.h>
#include <folium/component/page_info.h>
#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

using namespace folium;

namespace {

// A small page keeps the 10,000-page documents within a few hundred megabytes.
TFoliumPageInfo SmallPage() {
  TFoliumPageInfo page;
  page.SetWidth(105);
  page.SetHeight(148);
  return page;
}

TFont BodyFont() {
  TFont font;
  font.SetName(u"Liberation Sans");
  font.SetSize(12);
  return font;
}

const std::u16string kParagraph =
    u"Pagination cuts the document table into pieces of one page each, again and again, until nothing "
    u"is left. Every piece keeps the header and the footer of the document, the whole rows that fit and "
    u"the first part of the row that had to be divided, line by line.";
constexpr int32_t kWordsPerParagraph = 47;

std::unique_ptr<TRenderTable> Prose(int32_t paragraphs) {
  const TFont font = BodyFont();
  TFoliumDocument document;
  document.Start(SmallPage());
  document.GetHeader()->AddText(u"Running header", font, rtaCenter);
  document.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", font, rtaCenter);
  TRenderCell* section = document.GetSection(0);
  for (int32_t k = 0; k < paragraphs; ++k) {
    TRenderCell* paragraph = section->AddParagraph();
    paragraph->Indent = 10;
    paragraph->AddText(kParagraph, font, rtaJustify);
  }
  return document.TakeTable();
}

std::unique_ptr<TRenderTable> LongTable(int32_t rows) {
  const TFont font = BodyFont();
  TFoliumDocument document;
  document.Start(SmallPage());
  auto grid = std::make_unique<TRenderTable>(std::vector<int32_t>{60, 110, 80});
  TRenderTable* g = static_cast<TRenderTable*>(document.GetSection(0)->AddItem(0, 0, std::move(grid)));
  g->HasHeader = true;
  g->HasFooter = true;
  g->Padding = TRect{2, 1, 2, 1};
  for (int32_t r = 0; r < rows; ++r) {
    g->GetCells(0, r)->AddText(std::u16string(u"Row ") + static_cast<char16_t>(u'0' + r % 10), font);
    // The header and footer rows (first and last) keep one line whatever the length.
    const bool twoLines = r % 3 == 1 && r < rows - 1;
    g->GetCells(1, r)->AddText(twoLines ? u"a description over two lines of text" : u"a description", font);
    g->GetCells(2, r)->AddText(u"12.50", font, rtaRight);
  }
  return document.TakeTable();
}

using TPages = std::vector<std::unique_ptr<TRenderTable>>;

TPages Paginate(std::unique_ptr<TRenderTable> table) {
  const int32_t height = MillimetresToPoints(SmallPage().GetHeight());
  TPages pages;
  while (table) {
    int32_t splitHeight = 0;
    std::unique_ptr<TRenderTable> rest = OwnedAs<TRenderTable>(table->Split(height, splitForced, splitHeight));
    table->SetPageNumber(static_cast<int32_t>(pages.size()) + 1);
    pages.push_back(std::move(table));
    table = std::move(rest);
  }
  return pages;
}

// How many units (paragraphs, rows) make one page, measured once on a sample.
double UnitsPerPage(std::unique_ptr<TRenderTable> (*build)(int32_t)) {
  constexpr int32_t kSample = 4000;
  return static_cast<double>(kSample) / static_cast<double>(Paginate(build(kSample)).size());
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void RunPagination(benchmark::State& state, std::unique_ptr<TRenderTable> (*build)(int32_t), double unitsPerPage,
                   double wordsPerUnit) {
  const auto units = static_cast<int32_t>(static_cast<double>(state.range(0)) * unitsPerPage);
  size_t pageCount = 0;
  double bytesPerWord = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = HeapInUse();
    std::unique_ptr<TRenderTable> document = build(units);
    bytesPerWord = static_cast<double>(HeapInUse() - before) / (static_cast<double>(units) * wordsPerUnit);
    state.ResumeTiming();
    TPages pages = Paginate(std::move(document));
    state.PauseTiming();
    pageCount = pages.size();
    pages.clear();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pageCount);
  state.counters["per_page"] = benchmark::Counter(static_cast<double>(pageCount),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.counters["bytes_per_word"] = bytesPerWord;
}

void PaginationProse(benchmark::State& state) {
  static const double unitsPerPage = UnitsPerPage(Prose);
  RunPagination(state, Prose, unitsPerPage, kWordsPerParagraph);
}

void PaginationLongTable(benchmark::State& state) {
  static const double unitsPerPage = UnitsPerPage(LongTable);
  RunPagination(state, LongTable, unitsPerPage, 2 + (7 + 2 + 2) / 3.0 + 1);  // words per row on average
}

// A whole generation of a document of empty sections, each a page of its own:
// the time per section stays flat from 1,000 to 16,000 sections.
void GenerationEmptySections(benchmark::State& state) {
  const auto sections = static_cast<int32_t>(state.range(0));
  static const bool warm = [] {
    // The first generation sets up what every later one shares: not timed.
    TFolium folium;
    TStringStream out;
    folium.GenerateToStream(out);
    return true;
  }();
  (void)warm;
  for (auto _ : state) {
    state.PauseTiming();
    TFolium folium;
    folium.GetDocument().GetSection(sections - 1);
    TStringStream out;
    state.ResumeTiming();
    folium.GenerateToStream(out);
  }
  state.counters["per_section"] = benchmark::Counter(static_cast<double>(sections),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(GenerationEmptySections)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaginationProse)->Arg(10)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PaginationProse)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PaginationProse)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaginationLongTable)->Arg(10)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PaginationLongTable)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PaginationLongTable)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

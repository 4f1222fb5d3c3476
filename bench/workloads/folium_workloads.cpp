// folium_workloads: the three peer workloads (prose, table, invoice batch)
// drawn through the public API, for side-by-side timing with other PDF
// libraries.
//
//   folium_workloads w1|w2|w3|w4 OUT [--threads N] [--rows N] [--reproducible] [--stats] [--stream]
//
// The data files come from the folder named by $BENCH_DATA. OUT is a PDF file
// for w1 and w2 and a folder for w3 (inv-001.pdf .. inv-500.pdf). --threads N
// shares w3's invoices out over N threads, each writing its own documents.
// --reproducible fixes the file identifier and the dates, so that two runs
// give the same bytes; without it, SOURCE_DATE_EPOCH in the environment does
// the same with identifiers drawn from each document's content. --stats prints the layout tree's size (bytes per word
// for w1, per row for w2) to standard error. --rows N makes w2's table N data
// rows long, repeating the data; w4 draws w2's table through a row source,
// --rows N data rows long (10,000 when not given), with "Page N of M" footers.
// --stream makes w1 page by page (the same file in less memory).

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <folium/folium.h>

using namespace folium;

namespace {

// The documents' file identifier and date sources (--reproducible fixes them).
TPdfOptions gPdfOptions;

std::string DataDir() {
  const char* dir = std::getenv("BENCH_DATA");
  return dir ? dir : "data";
}

std::vector<std::string> ReadLines(const std::string& name) {
  std::ifstream in(DataDir() + "/" + name, std::ios::binary);
  if (!in) throw EFolium("Cannot read " + DataDir() + "/" + name);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
}

// A font whose em, and so its size in the PDF, is `points` points.
TFont Font(const char16_t* family, int32_t points, bool bold = false) {
  TFont font;
  font.SetName(family);
  font.SetHeight(-points);
  if (bold) font.SetStyle(TFontStyle::fsBold);
  return font;
}

constexpr TColor kGrey80 = RGB(204, 204, 204);
constexpr TColor kGrey90 = RGB(230, 230, 230);

// Margins of mm millimetres around the page. The document's margins are the
// default padding of each of its three bands (header, body, footer), so each
// band would be framed by them; the workloads want them once around the page:
// above the header, beside every band and below the footer.
void SetPageMargins(TFolium& pdf, int32_t mm) {
  for (auto side : {&TFoliumPageInfo::SetMarginLeft, &TFoliumPageInfo::SetMarginTop,
                    &TFoliumPageInfo::SetMarginRight, &TFoliumPageInfo::SetMarginBottom})
    (pdf.GetPageInfo().*side)(mm);
  TFoliumDocument& doc = pdf.GetDocument();
  const int32_t m = MillimetresToPoints(mm);
  doc.GetHeader()->Padding = TRect{m, m, m, 0};
  doc.GetSection(0)->Padding = TRect{m, 0, m, 0};
  doc.GetFooter()->Padding = TRect{m, 0, m, m};
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// ---------------------------------------------------------------------------
// W1: 1,000 justified paragraphs under 100 headings, "Page N of M" footers.

// With stream set the document is made by a function the generation calls
// twice, and the paragraphs come from a source as the pages are cut, each
// page freed once drawn: the same file, without the whole document's layout
// in memory.
void W1(const std::string& out, bool stats, bool stream) {
  const std::vector<std::string> lines = ReadLines("w1_prose.txt");
  const size_t heapBefore = HeapInUse();
  const TFont small = Font(u"Liberation Serif", 9);
  const TFont body = Font(u"Liberation Serif", 10);
  const TFont heading = Font(u"Liberation Serif", 12, true);
  size_t words = 0;
  // Line k of the text as a paragraph of cell p; false for a line that is none.
  const auto paragraph = [&](size_t k, TRenderCell* p) {
    const std::string& line = lines[k];
    const std::u16string text = Utf8ToWide(std::string_view(line).substr(2));
    if (line[0] == 'H') {
      p->LineHeight = 14;
      p->Padding = TRect{0, k == 0 ? 0 : 6, 0, 4};
      p->AddText(text, heading, rtaLeft);
    } else {
      p->LineHeight = 12;
      p->Padding = TRect{0, 0, 0, 4};
      p->AddText(text, body, rtaJustify);
      for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != u' ' && (i == 0 || text[i - 1] == u' ')) ++words;
    }
  };
  const auto build = [&](TFolium& pdf) {
    SetPageMargins(pdf, 5);
    TFoliumDocument& doc = pdf.GetDocument();
    doc.GetHeader()->LineHeight = 18;
    doc.GetFooter()->LineHeight = 18;
    doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", small, rtaCenter);
    TRenderCell* section = doc.GetSection(0);
    size_t k = 0;
    for (; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      if (line[0] == 'T') {
        const std::u16string text = Utf8ToWide(std::string_view(line).substr(2));
        pdf.SetPdfTitle(text);
        doc.GetHeader()->AddText(text, small, rtaCenter);
      } else if (line[0] == 'H' || line[0] == 'P') {
        if (stream && k > 0) break;  // the rest comes from the source
        paragraph(k, section->AddParagraph());
      }
    }
    if (k < lines.size())
      section->SetParagraphSource(MakeRowSource([&, k](TRenderRow& row) mutable {
        while (k < lines.size() && lines[k][0] != 'H' && lines[k][0] != 'P') ++k;
        if (k == lines.size()) return false;
        paragraph(k++, row.GetCell(0));
        return true;
      }));
  };
  TFolium pdf;
  pdf.SetPdfOptions(gPdfOptions);
  pdf.SetPdfAuthor(u"bench");
  pdf.SetFileName(Utf8ToWide(out));
  if (stream) {
    pdf.GenerateToFile(build);
    return;
  }
  build(pdf);
  if (stats)
    std::fprintf(stderr, "w1: %zu words, layout tree %.0f bytes per word\n", words,
                 static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(words));
  pdf.GenerateToFile();
}

// ---------------------------------------------------------------------------
// W2: one 3-column table of 5,000 rows with a repeated header row.

void W2(const std::string& out, bool stats, size_t rows) {
  std::vector<std::string> lines = ReadLines("w2_table.tsv");
  if (rows > 0 && lines.size() > 1) {
    const size_t data = lines.size() - 1;
    lines.reserve(rows + 1);
    for (size_t i = data; i < rows; ++i) lines.push_back(lines[1 + i % data]);
    lines.resize(rows + 1);
  }
  const size_t heapBefore = HeapInUse();
  TFolium pdf;
  pdf.SetPdfOptions(gPdfOptions);
  pdf.SetPdfTitle(u"Benchmark W2: Table");
  pdf.SetPdfAuthor(u"bench");
  SetPageMargins(pdf, 5);
  TFoliumDocument& doc = pdf.GetDocument();
  TRenderCell* section = doc.GetSection(0);
  const int32_t width = section->InternalWidth();
  const int32_t quarter = width / 4;
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{width - 2 * quarter, quarter, quarter});
  table->Border = 0;  // hairline
  table->Padding = TRect{3, 2, 3, 2};
  table->HasHeader = true;
  const TFont regular = Font(u"Liberation Sans", 8);
  const TFont bold = Font(u"Liberation Sans", 8, true);
  for (size_t r = 0; r < lines.size(); ++r) {
    const std::vector<std::string> f = Fields(lines[r]);
    const auto row = static_cast<int32_t>(r);
    const TColor bg = r == 0 ? kGrey80 : r % 2 == 0 ? kGrey90 : clNone;
    for (int32_t c = 0; c < 3 && c < static_cast<int32_t>(f.size()); ++c) {
      TRenderCell* cell = table->GetCells(c, row);
      cell->BgColor = bg;
      cell->LineHeight = 9;  // rows of 13 points with the padding
      cell->AddText(Utf8ToWide(f[static_cast<size_t>(c)]), r == 0 ? bold : regular, c == 0 ? rtaLeft : rtaRight);
    }
  }
  if (stats)
    std::fprintf(stderr, "w2: %zu rows, layout tree %.0f bytes per row\n", lines.size(),
                 static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(lines.size()));
  section->AddItem(0, 0, std::move(table));
  pdf.SetFileName(Utf8ToWide(out));
  pdf.GenerateToFile();
}

// ---------------------------------------------------------------------------
// W4: W2's table drawn through a row source, rows data rows long (each names
// its number, so that every row can be found in the file), with "Page N of M"
// footers. The document is made by a function that the generation calls
// twice (to count the pages, then to draw them); the rows are made as the
// pages are cut and freed with their page, so memory stays flat however long
// the table is.
void W4(const std::string& out, size_t rows) {
  const std::vector<std::string> lines = ReadLines("w2_table.tsv");
  if (lines.size() < 2) throw EFolium("w2_table.tsv has no data rows");
  const size_t data = lines.size() - 1;
  const TFont regular = Font(u"Liberation Sans", 8);
  const TFont bold = Font(u"Liberation Sans", 8, true);
  TFolium pdf;
  pdf.SetPdfOptions(gPdfOptions);
  pdf.SetPdfTitle(u"Benchmark W4: Streamed table");
  pdf.SetPdfAuthor(u"bench");
  pdf.SetFileName(Utf8ToWide(out));
  pdf.GenerateToFile([&](TFolium& doc) {
    SetPageMargins(doc, 5);
    TFoliumDocument& d = doc.GetDocument();
    d.GetFooter()->LineHeight = 18;
    d.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", regular, rtaCenter);
    TRenderCell* section = d.GetSection(0);
    const int32_t width = section->InternalWidth();
    const int32_t quarter = width / 4;
    auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{width - 2 * quarter, quarter, quarter});
    table->Border = 0;  // hairline
    table->Padding = TRect{3, 2, 3, 2};
    table->HasHeader = true;
    const std::vector<std::string> head = Fields(lines[0]);
    for (int32_t c = 0; c < 3 && c < static_cast<int32_t>(head.size()); ++c) {
      TRenderCell* cell = table->GetCells(c, 0);
      cell->BgColor = kGrey80;
      cell->LineHeight = 9;
      cell->AddText(Utf8ToWide(head[static_cast<size_t>(c)]), bold, c == 0 ? rtaLeft : rtaRight);
    }
    table->SetRowSource(MakeRowSource([&, next = size_t{0}](TRenderRow& row) mutable {
      if (next == rows) return false;
      ++next;
      const std::vector<std::string> f = Fields(lines[1 + (next - 1) % data]);
      for (int32_t c = 0; c < 3 && c < static_cast<int32_t>(f.size()); ++c) {
        TRenderCell* cell = row.GetCell(c);
        cell->BgColor = next % 2 == 0 ? kGrey90 : clNone;
        cell->LineHeight = 9;
        const std::string text = c == 0 ? std::to_string(next) + " " + f[0] : f[static_cast<size_t>(c)];
        cell->AddText(Utf8ToWide(text), regular, c == 0 ? rtaLeft : rtaRight);
      }
      return true;
    }));
    section->AddItem(0, 0, std::move(table));
  });
}

// ---------------------------------------------------------------------------
// W3: 500 one-page invoices of nested tables, one file each.

struct TInvoice {
  std::vector<std::string> Head;                // I, number, date, customer lines 1..3
  std::vector<std::vector<std::string>> Items;  // L, description, qty, unit price, amount
  std::string Total;
};

const char16_t* const kSeller[3] = {u"Folium Benchmark Supplies Ltd", u"1 Example Street", u"Sampletown 12345"};

void Invoice(const std::string& path, const TInvoice& inv) {
  const TFont regular = Font(u"Liberation Sans", 9);
  const TFont bold = Font(u"Liberation Sans", 9, true);
  TFolium pdf;
  pdf.SetPdfOptions(gPdfOptions);
  pdf.SetPdfTitle(u"Invoice " + Utf8ToWide(inv.Head[1]));
  pdf.SetPdfAuthor(u"bench");
  SetPageMargins(pdf, 15);
  TRenderCell* section = pdf.GetDocument().GetSection(0);
  const int32_t width = section->InternalWidth();

  auto outer = std::make_unique<TRenderTable>(std::vector<int32_t>{width});
  outer->Border = 1;
  outer->Padding = TRect{6, 6, 6, 6};
  const int32_t inner = width - 12;

  TRenderCell* title = outer->GetCells(0, 0);
  title->AddText(u"INVOICE", Font(u"Liberation Sans", 16, true));
  title->AddParagraph()->AddText(
      u"Invoice no. " + Utf8ToWide(inv.Head[1]) + u"    Date: " + Utf8ToWide(inv.Head[2]), regular);

  auto parties = std::make_unique<TRenderTable>(std::vector<int32_t>{inner / 2, inner - inner / 2});
  parties->Border = -1;
  TRenderCell* from = parties->GetCells(0, 0);
  TRenderCell* to = parties->GetCells(1, 0);
  from->LineHeight = to->LineHeight = 11;
  from->AddText(u"From:", bold);
  to->AddText(u"Bill to:", bold);
  for (int i = 0; i < 3; ++i) {
    from->AddText(u"\n" + std::u16string(kSeller[i]), regular);
    to->AddText(u"\n" + Utf8ToWide(inv.Head[3 + static_cast<size_t>(i)]), regular);
  }
  outer->GetCells(0, 1)->AddItem(0, 0, std::move(parties));

  auto items = std::make_unique<TRenderTable>(std::vector<int32_t>{inner - 225, 75, 75, 75});
  items->Border = 0;  // hairline
  items->Padding = TRect{3, 3, 3, 3};
  const char16_t* const head[4] = {u"Description", u"Qty", u"Unit price", u"Amount"};
  for (int32_t c = 0; c < 4; ++c) {
    TRenderCell* cell = items->GetCells(c, 0);
    cell->BgColor = kGrey80;
    cell->AddText(head[c], bold, c == 0 ? rtaLeft : rtaRight);
  }
  int32_t row = 1;
  for (const auto& item : inv.Items) {
    for (int32_t c = 0; c < 4; ++c)
      items->GetCells(c, row)->AddText(Utf8ToWide(item[static_cast<size_t>(c) + 1]), regular,
                                       c == 0 ? rtaLeft : rtaRight);
    ++row;
  }
  items->GetCells(0, row)->AddText(u"Total", bold);
  items->GetCells(3, row)->AddText(Utf8ToWide(inv.Total), bold, rtaRight);
  outer->GetCells(0, 2)->AddItem(0, 0, std::move(items));

  section->AddItem(0, 0, std::move(outer));
  pdf.SetFileName(Utf8ToWide(path));
  pdf.GenerateToFile();
}

void W3(const std::string& out, int threads) {
  std::vector<TInvoice> invoices;
  for (const std::string& line : ReadLines("w3_invoices.txt")) {
    std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    if (f[0] == "I" && f.size() == 6) {
      invoices.push_back(TInvoice{std::move(f), {}, {}});
    } else if (f[0] == "L" && f.size() == 5 && !invoices.empty() && invoices.back().Items.size() < 10) {
      invoices.back().Items.push_back(std::move(f));
    } else if (f[0] == "S" && f.size() == 2 && !invoices.empty()) {
      invoices.back().Total = f[1];
    }
  }
  ::mkdir(out.c_str(), 0755);
  auto run = [&](size_t first, size_t step) {
    char name[32];
    for (size_t i = first; i < invoices.size(); i += step) {
      std::snprintf(name, sizeof name, "/inv-%03zu.pdf", i + 1);
      Invoice(out + name, invoices[i]);
    }
  };
  if (threads <= 1) {
    run(0, 1);
    return;
  }
  std::vector<std::thread> pool;
  std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      try {
        run(static_cast<size_t>(t), static_cast<size_t>(threads));
      } catch (...) {
        errors[static_cast<size_t>(t)] = std::current_exception();
      }
    });
  for (auto& th : pool) th.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: folium_workloads w1|w2|w3|w4 OUT [--threads N] [--rows N] [--reproducible] [--stats] [--stream] [--tagged]\n");
    return 2;
  }
  const std::string workload = argv[1];
  const std::string out = argv[2];
  int threads = 1;
  size_t rows = 0;
  bool stats = false;
  bool stream = false;
  for (int i = 3; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (opt == "--rows" && i + 1 < argc) {
      rows = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (opt == "--reproducible") {
      gPdfOptions.FileIdSource = [] { return std::string("folium-workloads"); };
      gPdfOptions.DateSource = [] {
        TPdfDateTime t;
        t.Year = 2024;
        return t;
      };
    } else if (opt == "--stream") {
      stream = true;
    } else if (opt == "--tagged") {
      gPdfOptions.Tagged = true;
    } else if (opt == "--stats") {
      stats = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  try {
    if (workload == "w1") {
      W1(out, stats, stream);
    } else if (workload == "w2") {
      W2(out, stats, rows);
    } else if (workload == "w3") {
      W3(out, threads);
    } else if (workload == "w4") {
      W4(out, rows > 0 ? rows : 10000);
    } else {
      std::fprintf(stderr, "unknown workload %s\n", workload.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "folium_workloads: %s\n", e.what());
    return 1;
  }
  return 0;
}

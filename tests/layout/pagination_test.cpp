#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>

#include <folium/fonts/font_manager.h>

#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>

#include "layout/early_exit.h"
#include "layout/recording_writer.h"

namespace folium {
namespace {

using test::TBox;
using test::TCall;
using test::TestFont;
using test::TRecordingWriter;

constexpr int32_t kPageHeight = 200;

// A page table laid out as a document: header row, body sections, footer row.
std::unique_ptr<TRenderTable> PageTable(int32_t sections, int32_t margin = 5, int32_t width = 150) {
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{width});
  table->Padding = TRect{margin, margin, margin, margin};
  table->Border = -1;
  table->HasHeader = true;
  table->HasFooter = true;
  for (int k = 0; k < sections + 2; ++k) table->AddRow();
  return table;
}

TRenderCell* Section(TRenderTable& table, int32_t index) { return table.GetCells(0, index + 1); }
TRenderCell* Footer(TRenderTable& table) { return table.LastRow()->GetCell(0); }

// Splits the page table page by page, as the generation does.
std::vector<std::unique_ptr<TRenderTable>> Paginate(std::unique_ptr<TRenderTable> table, int32_t height) {
  std::vector<std::unique_ptr<TRenderTable>> pages;
  while (table) {
    if (pages.size() > 500) {
      ADD_FAILURE() << "pagination makes no progress";
      break;
    }
    int32_t splitHeight = 0;
    std::unique_ptr<TRenderTable> rest = OwnedAs<TRenderTable>(table->Split(height, splitForced, splitHeight));
    table->SetPageNumber(static_cast<int32_t>(pages.size()) + 1);
    pages.push_back(std::move(table));
    table = std::move(rest);
  }
  return pages;
}

// Draws page k of total as the final pass does and returns its transcript.
std::string DrawPage(TRenderTable& page, size_t k, size_t total, int32_t height) {
  TRecordingWriter writer;
  writer.CurPageNum = static_cast<int32_t>(k) + 1;
  writer.TotalPages = static_cast<int32_t>(total);
  page.AdjustFooter(height);
  page.Draw(writer, 0, 0);
  page.DrawOutline(writer, 0, 0);
  return writer.Transcript();
}

// Draws every page as the final pass does and returns one transcript per page.
std::vector<std::string> DrawPages(std::vector<std::unique_ptr<TRenderTable>>& pages, int32_t height) {
  std::vector<std::string> transcripts;
  for (size_t k = 0; k < pages.size(); ++k) transcripts.push_back(DrawPage(*pages[k], k, pages.size(), height));
  return transcripts;
}

// The ids of the boxes drawn on a page, with their tops.
std::vector<std::pair<int32_t, int32_t>> BoxesOn(TRenderTable& page) {
  TRecordingWriter writer;
  page.Draw(writer, 0, 0);
  std::vector<std::pair<int32_t, int32_t>> boxes;
  for (const TCall& call : writer.Only("FillRect")) boxes.emplace_back(call.Args[4], call.Args[1]);
  return boxes;
}

TEST(Pagination, EachSectionStartsANewPage) {
  auto table = PageTable(3);
  table->GetCells(0, 0)->AddItem(0, 0, std::make_unique<TBox>(100, 10, 10));
  for (int k = 0; k < 3; ++k) Section(*table, k)->AddItem(0, 0, std::make_unique<TBox>(k + 1, 10, 10));
  Footer(*table)->AddItem(0, 0, std::make_unique<TBox>(200, 10, 10));
  auto pages = Paginate(std::move(table), kPageHeight);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t k = 0; k < pages.size(); ++k) {
    if (k + 1 < pages.size()) {
      EXPECT_EQ(pages[k]->GetHeight(), kPageHeight) << k;
    }
    pages[k]->AdjustFooter(kPageHeight);
    EXPECT_EQ(pages[k]->GetHeight(), kPageHeight) << k;
    // Header at the top margin, the section below it, the footer's box ending at the bottom margin.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {100, 5}, {static_cast<int32_t>(k) + 1, 25}, {200, kPageHeight - 5 - 10}};
    EXPECT_EQ(BoxesOn(*pages[k]), expected) << k;
  }
}

// A box in a repeated header or footer row that counts the live ones.
class TRepeatedBox : public TBox {
 public:
  explicit TRepeatedBox(int32_t Id) : TBox(Id, 10, 10) { ++Alive; }
  ~TRepeatedBox() override { --Alive; }
  static inline int Alive = 0;
};

constexpr int32_t kNestedHeaderId = 300;

// Three sections under a repeated header and footer; the middle one holds a
// table of 30 rows of 20 points with its own header and footer, which runs
// over several pages.
std::unique_ptr<TRenderTable> RepeatedRowsDocument() {
  auto table = PageTable(3);
  table->GetCells(0, 0)->AddItem(0, 0, std::make_unique<TRepeatedBox>(100));
  Footer(*table)->AddItem(0, 0, std::make_unique<TRepeatedBox>(200));
  Section(*table, 0)->AddItem(0, 0, std::make_unique<TBox>(1, 10, 10));
  Section(*table, 2)->AddItem(0, 0, std::make_unique<TBox>(3, 10, 10));
  auto nested = std::make_unique<TRenderTable>(std::vector<int32_t>{60, 60});
  nested->HasHeader = true;
  nested->HasFooter = true;
  nested->Border = 1;
  constexpr int32_t kRows = 32;
  nested->GetCells(0, 0)->AddItem(0, 0, std::make_unique<TRepeatedBox>(kNestedHeaderId));
  for (int32_t r = 1; r + 1 < kRows; ++r) nested->GetCells(1, r)->AddItem(0, 0, std::make_unique<TBox>(1000 + r, 10, 20));
  nested->GetCells(1, kRows - 1)->AddItem(0, 0, std::make_unique<TRepeatedBox>(kNestedHeaderId + 1));
  Section(*table, 1)->AddItem(0, 0, std::move(nested));
  return table;
}

// The header and footer rows repeated on every page belong to all the pieces
// together: the pages may be freed in any order, and the pages left draw as
// before. The repeated rows go with the last page that shows them.
TEST(Pagination, PagesAreFreedInAnyOrder) {
  std::vector<std::string> expected;
  std::vector<bool> showsNested;
  {
    auto pages = Paginate(RepeatedRowsDocument(), kPageHeight);
    expected = DrawPages(pages, kPageHeight);
    for (auto& page : pages) {
      const std::vector<std::pair<int32_t, int32_t>> boxes = BoxesOn(*page);
      showsNested.push_back(std::any_of(boxes.begin(), boxes.end(),
                                        [](const auto& box) { return box.first == kNestedHeaderId; }));
    }
  }
  ASSERT_EQ(TRepeatedBox::Alive, 0);
  const size_t count = expected.size();
  // Six body rows of the nested table fit on a page: it spans five.
  ASSERT_EQ(count, 7u);
  ASSERT_EQ(std::count(showsNested.begin(), showsNested.end(), true), 5);

  std::vector<size_t> inOrder(count);
  std::iota(inOrder.begin(), inOrder.end(), size_t{0});
  const std::vector<size_t> reversed(inOrder.rbegin(), inOrder.rend());
  std::vector<std::pair<std::string, std::vector<size_t>>> orders = {{"page order", inOrder}, {"reverse", reversed}};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::vector<size_t> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    orders.emplace_back("shuffle " + std::to_string(seed), shuffled);
  }
  for (const auto& [name, order] : orders) {
    SCOPED_TRACE(name);
    auto pages = Paginate(RepeatedRowsDocument(), kPageHeight);
    ASSERT_EQ(pages.size(), count);
    for (const size_t freed : order) {
      pages[freed].reset();
      bool anyPage = false;
      bool anyNested = false;
      for (size_t k = 0; k < count; ++k) {
        if (!pages[k]) continue;
        anyPage = true;
        anyNested = anyNested || showsNested[k];
        EXPECT_EQ(DrawPage(*pages[k], k, count, kPageHeight), expected[k]) << "page " << k << " after " << freed;
      }
      EXPECT_EQ(TRepeatedBox::Alive, (anyPage ? 2 : 0) + (anyNested ? 2 : 0)) << "after page " << freed;
    }
  }
}

TEST(Pagination, EmptyDocumentIsOnePage) {
  auto pages = Paginate(PageTable(1), kPageHeight);
  EXPECT_EQ(pages.size(), 1u);
}

TEST(Pagination, TallUndividableRowOverflowsItsPage) {
  auto table = PageTable(2);
  TRenderCell* first = Section(*table, 0);
  first->AddItem(0, 0, std::make_unique<TBox>(1, 10, 150));
  first->AddItem(0, 150, std::make_unique<TBox>(2, 10, 150));  // two atoms: the cell cannot divide
  Section(*table, 1)->AddItem(0, 0, std::make_unique<TBox>(3, 10, 10));
  auto pages = Paginate(std::move(table), kPageHeight);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GT(pages[0]->GetHeight(), kPageHeight);
  // Below the empty header (its padding, 10) and the section's top padding.
  const std::vector<std::pair<int32_t, int32_t>> page1 = {{1, 15}, {2, 165}};
  const std::vector<std::pair<int32_t, int32_t>> page2 = {{3, 15}};
  EXPECT_EQ(BoxesOn(*pages[0]), page1);
  EXPECT_EQ(BoxesOn(*pages[1]), page2);
}

// Section 0 holds paragraphs of boxes: Count paragraphs of Lines lines of 10 points.
std::unique_ptr<TRenderTable> BoxProse(int32_t count, int32_t lines) {
  auto table = PageTable(1);
  TRenderCell* section = Section(*table, 0);
  int32_t id = 1;
  for (int32_t p = 0; p < count; ++p) {
    TRenderCell* paragraph = section->AddParagraph();
    for (int32_t k = 0; k < lines; ++k) paragraph->AddTextItem(std::make_unique<TBox>(id++, 140, 10));
  }
  return table;
}

TEST(Pagination, ProseFlowsLineByLine) {
  auto pages = Paginate(BoxProse(10, 7), kPageHeight);
  // Room per page: 200 - margins around header, section and footer (6 x 5) = 170: 17 lines.
  ASSERT_EQ(pages.size(), 5u);
  int32_t next = 1;
  for (auto& page : pages) {
    int32_t previousTop = -1;
    for (const auto& [id, top] : BoxesOn(*page)) {
      EXPECT_EQ(id, next++);
      EXPECT_GT(top, previousTop);
      EXPECT_LE(top + 10, kPageHeight - 15);
      previousTop = top;
    }
  }
  EXPECT_EQ(next, 71);
}

// Documents that exercise every splitting path, built the same way each time.
using TBuilder = std::function<std::unique_ptr<TRenderTable>()>;

std::unique_ptr<TRenderTable> WordProse() {
  const TFont body = TestFont(10);
  const TFont big = TestFont(18, TFontStyle::fsBold);
  auto table = PageTable(2, 14);
  table->GetCells(0, 0)->AddText(u"Header @PAGE@ of @PAGES@", body, rtaRight);
  Footer(*table)->AddText(u"Footer", body, rtaCenter);
  const char16_t* text =
      u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
      u"dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip.";
  for (int32_t s = 0; s < 2; ++s) {
    TRenderCell* section = Section(*table, s);
    section->Indent = 12;
    for (int32_t p = 0; p < 8; ++p) {
      TRenderCell* paragraph = section->AddParagraph();
      paragraph->Indent = p % 3 * 6;
      paragraph->AddText(p % 5 == 0 ? u"Heading\r\n" : u"", big, rtaLeft);
      paragraph->AddText(p % 2 ? text : u"Short", big, static_cast<TRenderTextAlign>(p % 4));
      paragraph->AddText(text, body, rtaJustify, p % 2 ? "link" : "");
    }
  }
  return table;
}

std::unique_ptr<TRenderTable> LongTable() {
  const TFont body = TestFont(10);
  auto table = PageTable(1, 10);
  auto grid = std::make_unique<TRenderTable>(std::vector<int32_t>{50, 50, 40});
  TRenderTable* g = static_cast<TRenderTable*>(Section(*table, 0)->AddItem(0, 0, std::move(grid)));
  g->HasHeader = true;
  g->HasFooter = true;
  g->Padding = TRect{2, 1, 2, 1};
  for (int32_t r = 0; r < 120; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      TRenderCell* cell = g->GetCells(c, r);
      cell->VerticalAlign = static_cast<TRenderVerticalAlign>((r + c) % 3);
      std::u16string words;
      for (int32_t k = 0; k <= (r * 7 + c * 3) % 4; ++k) words += u"ab cd ";
      cell->AddText(words, body, rtaLeft);
    }
    if (r % 17 == 5) g->GetCells(1, r)->AddItem(0, 0, std::make_unique<TBox>(r, 20, 90));
  }
  return table;
}

std::unique_ptr<TRenderTable> Mixed() {
  const TFont body = TestFont(9);
  auto table = PageTable(4, 8);
  for (int32_t s = 0; s < 4; ++s) {
    TRenderCell* section = Section(*table, s);
    for (int32_t p = 0; p < 6 + s * 3; ++p) {
      TRenderCell* paragraph = section->AddParagraph();
      if (p % 4 == 1) {
        auto nested = std::make_unique<TRenderTable>(std::vector<int32_t>{60, 60});
        nested->HasHeader = p % 8 == 1;
        for (int32_t r = 0; r < 9; ++r) {
          nested->GetCells(0, r)->AddText(u"nested row text that wraps over lines", body, rtaJustify);
          TRenderCell* inner = nested->GetCells(1, r)->AddParagraph();
          inner->AddText(u"inner paragraph", body, rtaCenter);
          nested->GetCells(1, r)->AddParagraph()->AddText(u"second inner paragraph", body, rtaLeft);
        }
        paragraph->AddItem(0, 0, std::move(nested));
      } else {
        paragraph->AddText(u"Some words of a paragraph, @PAGE@ and more words to fill several lines here.", body,
                           rtaJustify);
      }
    }
  }
  return table;
}

std::vector<std::string> Transcripts(const TBuilder& build, bool earlyExit, int32_t height) {
  SetLayoutEarlyExit(earlyExit);
  auto pages = Paginate(build(), height);
  std::vector<std::string> result = DrawPages(pages, height);
  SetLayoutEarlyExit(true);
  return result;
}

TEST(Pagination, EarlyExitGivesTheSamePages) {
  const std::pair<const char*, TBuilder> documents[] = {
      {"prose", WordProse}, {"table", LongTable}, {"mixed", Mixed}, {"boxes", [] { return BoxProse(12, 9); }}};
  for (const auto& [name, build] : documents) {
    for (const int32_t height : {200, 300, 841}) {
      const std::vector<std::string> plain = Transcripts(build, false, height);
      const std::vector<std::string> quick = Transcripts(build, true, height);
      EXPECT_GT(plain.size(), 1u) << name << " " << height;
      ASSERT_EQ(plain.size(), quick.size()) << name << " " << height;
      for (size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(plain[k], quick[k]) << name << " " << height << " page " << k;
    }
  }
}

// A random document: sections of paragraphs, boxes and nested tables with
// random padding, borders, alignment and headers. Every line fits on a page
// whatever the repeated header and footer rows around it: when they leave no
// room for one line, forced splitting moves the whole content on, page after
// page.
std::unique_ptr<TRenderTable> RandomDocument(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&random](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
  const TFont fonts[] = {TestFont(8), TestFont(12, TFontStyle::fsBold), TestFont(10, TFontStyle::fsUnderline)};
  const char16_t* texts[] = {u"short", u"a few words of text here", u"line\r\nbreaks\nand  spaces",
                             u"@PAGE@ / @PAGES@", u"Mostly longer sentences that wrap over several lines of a cell."};
  auto table = PageTable(pick(1, 4), pick(0, 12), 500);
  std::function<void(TRenderCell*, int32_t)> fill = [&](TRenderCell* cell, int32_t depth) {
    const int32_t paragraphs = pick(1, depth == 0 ? 12 : 3);
    for (int32_t p = 0; p < paragraphs; ++p) {
      // A cell holding two atoms never divides; one taller than a page inside a
      // nested row keeps moving to the next page whole, so content is added
      // directly only to an empty cell.
      TRenderCell* paragraph = pick(0, 3) == 0 && cell->Atoms().Empty() ? cell : cell->AddParagraph();
      paragraph->Indent = pick(0, 2) * 5;
      const int32_t kind = pick(0, 5);
      if (kind == 0 && depth < 2 && paragraph->InternalWidth() > 60) {
        const int32_t half = paragraph->InternalWidth() / 2;
        auto nested = std::make_unique<TRenderTable>(std::vector<int32_t>{half, half});
        nested->HasHeader = pick(0, 1) == 1;
        nested->HasFooter = pick(0, 2) == 1;
        nested->Border = pick(-1, 1);
        nested->Padding = TRect{pick(0, 2), pick(0, 2), pick(0, 2), pick(0, 2)};
        const int32_t rows = pick(1, 6);
        for (int32_t r = 0; r < rows; ++r) {
          for (int32_t c = 0; c < 2; ++c) {
            TRenderCell* inner = nested->GetCells(c, r);
            inner->VerticalAlign = static_cast<TRenderVerticalAlign>(pick(0, 2));
            inner->BorderBottom = pick(-2, 1);
            const bool repeated = (r == 0 && nested->HasHeader) || (r == rows - 1 && nested->HasFooter);
            if (repeated) {
              inner->AddText(u"Repeated row", fonts[0]);
            } else {
              fill(inner, depth + 1);
            }
          }
        }
        paragraph->AddItem(0, 0, std::move(nested));
      } else if (kind == 1) {
        paragraph->AddTextItem(std::make_unique<TBox>(pick(1, 9), pick(1, 40), pick(1, 30), pick(0, 300)));
      } else {
        const int32_t pieces = pick(1, 3);
        for (int32_t k = 0; k < pieces; ++k)
          paragraph->AddText(texts[pick(0, 4)], fonts[pick(0, 2)], static_cast<TRenderTextAlign>(pick(0, 4)),
                             pick(0, 3) == 0 ? "link" : "");
      }
    }
  };
  for (int32_t s = 0; s < table->GetRowCount() - 2; ++s) fill(Section(*table, s), 0);
  return table;
}

TEST(Pagination, EarlyExitGivesTheSamePagesOnRandomDocuments) {
  size_t total = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const TBuilder build = [seed] { return RandomDocument(seed); };
    const std::vector<std::string> plain = Transcripts(build, false, 600);
    const std::vector<std::string> quick = Transcripts(build, true, 600);
    ASSERT_EQ(plain.size(), quick.size()) << seed;
    for (size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(plain[k], quick[k]) << "seed " << seed << " page " << k;
    total += plain.size();
  }
  EXPECT_GT(total, 200u);  // the documents do run over many pages
}

}  // namespace
}  // namespace folium

namespace folium {
namespace {

// A paragraph of boxes, one per line of 10 points, with its wishes.
struct TWished {
  int32_t Lines;
  int32_t Widows = 1;
  int32_t Orphans = 1;
  bool KeepWithNext = false;
  bool KeepTogether = false;
  bool BreakBefore = false;
};

// How many lines each page shows of a section of such paragraphs (the room is
// 170 points: 17 lines), and the warnings the cuts gave.
std::vector<int32_t> LinesPerPage(const std::vector<TWished>& paragraphs, std::vector<std::string>& warnings) {
  FontManager().Reset();
  auto table = PageTable(1);
  TRenderCell* section = Section(*table, 0);
  int32_t id = 1;
  for (const TWished& wished : paragraphs) {
    TRenderCell* paragraph = section->AddParagraph();
    for (int32_t k = 0; k < wished.Lines; ++k) paragraph->AddTextItem(std::make_unique<TBox>(id++, 140, 10));
    auto* sequence = static_cast<TRenderSequence*>(paragraph->Atoms().First());
    sequence->SetWidows(wished.Widows);
    sequence->SetOrphans(wished.Orphans);
    TRenderRow* row = paragraph->GetParent();
    row->KeepWithNext = wished.KeepWithNext;
    row->KeepTogether = wished.KeepTogether;
    row->BreakBefore = wished.BreakBefore;
  }
  auto pages = Paginate(std::move(table), kPageHeight);
  std::vector<int32_t> lines;
  int32_t next = 1;
  for (auto& page : pages) {
    int32_t count = 0;
    for (const auto& [box, top] : BoxesOn(*page)) {
      EXPECT_EQ(box, next++) << "a line lost or repeated";
      ++count;
    }
    lines.push_back(count);
  }
  EXPECT_EQ(next, id);
  warnings = FontManager().Warnings();
  return lines;
}

TEST(Pagination, WishesMoveTheCut) {
  const struct {
    const char* what;
    std::vector<TWished> paragraphs;
    std::vector<int32_t> lines;
    bool warned;
  } cases[] = {
      {"no wishes: the cut fills the page", {{16}, {3}}, {17, 2}, false},
      {"orphans: one line would stay, the paragraph moves", {{16}, {3, 1, 2}}, {16, 3}, false},
      {"widows: one line would move, two move", {{15}, {3, 2, 1}}, {16, 2}, false},
      {"widows and orphans leave nothing: the paragraph moves", {{15}, {3, 2, 2}}, {15, 3}, false},
      {"a heading kept with the next moves with it", {{15}, {1, 1, 1, true}, {5, 1, 2}}, {15, 6}, false},
      {"a heading kept with a paragraph that can divide stays", {{14}, {1, 1, 1, true}, {5, 1, 2}}, {17, 3}, false},
      {"a chain of keeps moves whole", {{12}, {1, 1, 1, true}, {1, 1, 1, true}, {5, 1, 1, false, true}}, {12, 7}, false},
      {"kept together moves whole", {{10}, {10, 1, 1, false, true}}, {10, 10}, false},
      {"kept together but taller than a page divides, warned", {{2}, {30, 1, 1, false, true}}, {2, 17, 13}, true},
      {"a page break", {{3}, {3, 1, 1, false, false, true}, {2}}, {3, 5}, false},
      {"a page break at the head of a piece adds no page", {{17}, {3, 1, 1, false, false, true}}, {17, 3}, false},
      {"keeps that fill a page are cut as without them, warned",
       {{10, 1, 1, true}, {10, 1, 1, false, true}}, {17, 3}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    EXPECT_EQ(LinesPerPage(c.paragraphs, warnings), c.lines) << c.what;
    EXPECT_EQ(!warnings.empty(), c.warned) << c.what;
  }
}

// A table's body rows: none alone at the foot or the head of a page when the
// table has more, with Orphans and Widows 2.
TEST(Pagination, TablesLeaveNoRowAlone) {
  const struct {
    int32_t before;  // lines above the table
    int32_t rows;    // body rows of 10 points
    std::vector<int32_t> perPage;
  } cases[] = {
      {16, 5, {16, 5}},  // one row would stay: the table moves
      {13, 5, {16, 2}},  // one row would move: two move
      {12, 5, {17}},     // the table fits
      {17, 1, {17, 1}},  // one row only: it moves as before
  };
  for (const auto& c : cases) {
    auto table = PageTable(1);
    TRenderCell* section = Section(*table, 0);
    int32_t id = 1;
    TRenderCell* prose = section->AddParagraph();
    for (int32_t k = 0; k < c.before; ++k) prose->AddTextItem(std::make_unique<TBox>(id++, 140, 10));
    auto* rows = static_cast<TRenderTable*>(
        section->AddParagraph()->AddItem(0, 0, std::make_unique<TRenderTable>(std::vector<int32_t>{140})));
    rows->Border = -1;
    rows->Orphans = 2;
    rows->Widows = 2;
    for (int32_t r = 0; r < c.rows; ++r) rows->GetCells(0, r)->AddItem(0, 0, std::make_unique<TBox>(id++, 140, 10));
    auto pages = Paginate(std::move(table), kPageHeight);
    std::vector<int32_t> perPage;
    int32_t next = 1;
    for (auto& page : pages) {
      perPage.push_back(0);
      for (const auto& [box, top] : BoxesOn(*page)) {
        EXPECT_EQ(box, next++);
        ++perPage.back();
      }
    }
    EXPECT_EQ(perPage, c.perPage) << c.before << " lines, " << c.rows << " rows";
  }
}

}  // namespace
}  // namespace folium

// tables: table geometry. A timetable whose cells join columns and rows, a
// price list whose columns are shares of the page's width, and a small table
// centred on the page; then a long list of row-spanned groups that move to the
// next page whole rather than part on each.
//
//   tables OUT.pdf [--groups N]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <folium/folium.h>

using namespace folium;

namespace {

TFont Font(int32_t size, TFontStyles style = {}) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  font.SetStyle(style);
  return font;
}

int Usage() {
  std::fprintf(stderr, "usage: tables OUT.pdf [--groups N]\n");
  return 2;
}

void Heading(TRenderCell* section, const std::u16string& text) {
  TRenderCell* p = section->AddParagraph();
  p->Padding = TRect{0, 12, 0, 6};
  p->AddText(text, Font(14, TFontStyle::fsBold));
}

// Text in a cell of table, joined with the cells right of and below it.
TRenderCell* Put(TRenderTable* table, int32_t column, int32_t row, const std::u16string& text, int32_t colSpan = 1,
                 int32_t rowSpan = 1, TRenderTextAlign align = rtaLeft) {
  TRenderCell* cell = table->GetCells(column, row);
  cell->SetSpan(colSpan, rowSpan);
  cell->AddText(text, Font(10), align);
  return cell;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  int groups = 30;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--groups" && i + 1 < argc) groups = std::atoi(argv[++i]);
    else return Usage();
  }
  try {
    TFolium pdf;
    pdf.SetPdfTitle(u"Table geometry");
    TFoliumDocument& doc = pdf.GetDocument();
    TRenderCell* section = doc.GetSection(0);

    // Joined cells: a day heading over two columns, a session over two rows.
    Heading(section, u"Joined cells");
    TRenderTable* timetable = section->AddParagraph()->AddTable(
        {{TColumnWidth::kPoints, 70}, {TColumnWidth::kShare, 1}, {TColumnWidth::kShare, 1}});
    timetable->Border = 1;
    timetable->Padding = TRect{4, 3, 4, 3};
    Put(timetable, 0, 0, u"Time", 1, 2)->VerticalAlign = rvaCenter;
    TRenderCell* day = Put(timetable, 1, 0, u"Monday", 2, 1, rtaCenter);
    day->BgColor = 0xE8D8C8;
    Put(timetable, 1, 1, u"Room A", 1, 1, rtaCenter);
    Put(timetable, 2, 1, u"Room B", 1, 1, rtaCenter);
    Put(timetable, 0, 2, u"09:00");
    TRenderCell* keynote = Put(timetable, 1, 2, u"Keynote for both rooms, from nine until eleven", 2, 2, rtaCenter);
    keynote->BgColor = 0xD0F0D0;
    keynote->VerticalAlign = rvaCenter;
    Put(timetable, 0, 3, u"10:00");
    Put(timetable, 0, 4, u"11:00");
    Put(timetable, 1, 4, u"Workshop: layout");
    TRenderCell* lab = Put(timetable, 2, 4, u"Lab until one", 1, 2);
    lab->BgColor = 0xF0E0F0;
    lab->VerticalAlign = rvaBottom;
    Put(timetable, 0, 5, u"12:00");
    Put(timetable, 1, 5, u"Lunch");

    // Relative widths: 30% of the width, the rest shared 2 : 1.
    Heading(section, u"Relative widths");
    TRenderTable* prices = section->AddParagraph()->AddTable(
        {{TColumnWidth::kPercent, 30}, {TColumnWidth::kShare, 2}, {TColumnWidth::kShare, 1}});
    prices->Border = 1;
    prices->Padding = TRect{4, 2, 4, 2};
    const char16_t* items[][3] = {{u"Item", u"Description", u"Price"},
                                  {u"Paper", u"A4, 80 g, a ream of 500 sheets", u"4.90"},
                                  {u"Toner", u"Black, 3000 pages", u"62.00"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) Put(prices, c, r, items[r][c], 1, 1, c == 2 ? rtaRight : rtaLeft);

    // Position: a narrow table in the centre of the space.
    Heading(section, u"Centred");
    TRenderTable* centred =
        section->AddParagraph()->AddTable({{TColumnWidth::kPoints, 120}, {TColumnWidth::kPoints, 80}}, tpCenter);
    centred->Border = 1;
    centred->Padding = TRect{4, 2, 4, 2};
    Put(centred, 0, 0, u"Subtotal");
    Put(centred, 1, 0, u"66.90", 1, 1, rtaRight);
    Put(centred, 0, 1, u"Total", 1, 1);
    Put(centred, 1, 1, u"80.28", 1, 1, rtaRight);

    // Row-spanned groups across pages: each group's label joins its three rows.
    Heading(section, u"Groups across pages");
    TRenderTable* list =
        section->AddParagraph()->AddTable({{TColumnWidth::kShare, 1}, {TColumnWidth::kShare, 3}}, tpLeft);
    list->Border = 1;
    list->Padding = TRect{4, 2, 4, 2};
    for (int g = 0; g < groups; ++g) {
      const int32_t row = list->GetRowCount();
      TRenderCell* label = Put(list, 0, row, u"Group " + Utf8ToWide(std::to_string(g + 1)), 1, 3);
      label->VerticalAlign = rvaCenter;
      label->BgColor = g % 2 ? 0xF4F4F4 : 0xE0ECF8;
      for (int k = 0; k < 3; ++k)
        Put(list, 1, row + k, u"Line " + Utf8ToWide(std::to_string(k + 1)) + u" of group " +
                                  Utf8ToWide(std::to_string(g + 1)));
    }
    pdf.SetFileName(Utf8ToWide(argv[1]));
    pdf.GenerateToFile();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "tables: %s\n", e.what());
    return 1;
  }
  return 0;
}

// keeps: where pages end. Headings kept with the paragraph after them, a
// paragraph kept together, widows and orphans, a table that leaves no row
// alone at the foot or head of a page, and a page break.
//
//   keeps OUT.pdf

#include <cstdio>
#include <string>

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

// A heading that never ends a page.
void Heading(TRenderCell& section, const std::u16string& text) {
  TRenderCell* p = section.AddParagraph();
  p->Padding = TRect{0, 8, 0, 4};
  p->AddText(text, Font(14, TFontStyle::fsBold));
  p->GetParent()->KeepWithNext = true;
}

// A justified paragraph that leaves at least two lines on either side of a break.
TRenderCell* Prose(TRenderCell& section, const std::u16string& text) {
  TRenderCell* p = section.AddParagraph();
  p->Padding = TRect{0, 0, 0, 6};
  p->AddText(text, Font(10), rtaJustify);
  if (auto* lines = AtomIf<TRenderSequence>(p->Atoms().Last())) {
    lines->SetWidows(2);
    lines->SetOrphans(2);
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: keeps OUT.pdf\n");
    return 2;
  }
  const std::u16string sentence =
      u"Pagination decides where each page ends: a heading stays with what follows it, a paragraph kept together "
      u"moves whole, and no paragraph leaves a single line behind or carries one over. ";
  try {
    TFolium pdf;
    pdf.SetPdfTitle(u"Keeps");
    pdf.GetPageInfo().SetHeight(150);
    pdf.GetPageInfo().SetWidth(148);
    TFoliumDocument& doc = pdf.GetDocument();
    doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", Font(8), rtaRight);
    TRenderCell& section = *doc.GetSection(0);
    for (int chapter = 1; chapter <= 4; ++chapter) {
      Heading(section, u"Chapter " + Utf8ToWide(std::to_string(chapter)));
      std::u16string text;
      for (int k = 0; k < chapter + 2; ++k) text += sentence;
      Prose(section, text);
    }
    TRenderCell* boxed = Prose(section, u"A paragraph kept together: " + sentence + sentence);
    boxed->BgColor = 0xFFF4EE;
    boxed->GetParent()->KeepTogether = true;

    Heading(section, u"An order");
    TRenderCell* holder = section.AddParagraph();
    auto* table = static_cast<TRenderTable*>(holder->AddItem(0, 0, std::make_unique<TRenderTable>(
                                                                       std::vector<int32_t>{40, 200, 80})));
    table->Padding = TRect{3, 2, 3, 2};
    table->HasHeader = true;
    table->Orphans = 2;  // no row alone at the foot of a page
    table->Widows = 2;   // nor at the head of the next
    const char16_t* heads[] = {u"No.", u"Item", u"Amount"};
    for (int c = 0; c < 3; ++c) table->GetCells(c, 0)->AddText(heads[c], Font(10, TFontStyle::fsBold));
    for (int r = 1; r <= 14; ++r) {
      const std::u16string n = Utf8ToWide(std::to_string(r));
      table->GetCells(0, r)->AddText(n, Font(10), rtaRight);
      table->GetCells(1, r)->AddText(u"Article " + n + u" of the order", Font(10));
      table->GetCells(2, r)->AddText(Utf8ToWide(std::to_string(r * 7)) + u".00", Font(10), rtaRight);
    }

    TRenderCell* after = section.AddParagraph();
    after->GetParent()->BreakBefore = true;  // a page break
    after->AddText(u"This paragraph starts a new page.", Font(10));

    pdf.SetFileName(Utf8ToWide(argv[1]));
    pdf.GenerateToFile();
    for (const std::string& warning : pdf.GetWarnings()) std::fprintf(stderr, "keeps: warning: %s\n", warning.c_str());
  } catch (const EFolium& e) {
    std::fprintf(stderr, "keeps: %s\n", e.what());
    return 1;
  }
  return 0;
}

// lists: a contents page whose page numbers stand at the right edge after
// dot leaders, and chapters of bulleted, numbered and nested lists, one of
// them long enough to continue on the next page, under letter-spaced headings.
//
//   lists OUT.pdf
//
// A list is a paragraph of the cell it is added to; each item is a cell that
// takes text, paragraphs, tables and further lists.

#include <cstdio>
#include <string>

#include <folium/folium.h>

using namespace folium;

namespace {

TFont Font(int32_t size, TFontStyles style = {}, int32_t letterSpacing = 0) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  font.SetStyle(style);
  font.SetLetterSpacing(letterSpacing);  // hundredths of a point
  return font;
}

struct TChapter {
  const char16_t* Title;
  const char* Anchor;
};

constexpr TChapter kChapters[] = {{u"Kinds of lists", "kinds"}, {u"A long list", "long"}};

// A chapter's heading in spaced capitals, the anchor the contents lead to.
void Heading(TRenderCell* section, const TChapter& chapter) {
  TRenderCell* p = section->AddParagraph();
  p->LinkName = chapter.Anchor;
  p->Padding = TRect{0, 0, 0, 8};
  p->AddText(chapter.Title, Font(14, TFontStyle::fsBold, 150));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: lists OUT.pdf\n");
    return 2;
  }
  try {
    TFolium pdf;
    pdf.SetPdfTitle(u"Lists");
    TFoliumDocument& document = pdf.GetDocument();
    const TFont text = Font(10);

    // Contents: title, dot leader, and the page of the chapter's anchor.
    TRenderCell* contents = document.GetSection(0);
    contents->AddParagraph()->AddText(u"Contents", Font(16, TFontStyle::fsBold));
    for (const TChapter& chapter : kChapters) {
      TRenderCell* line = contents->AddParagraph();
      line->AddText(chapter.Title, text, rtaLeft, chapter.Anchor);
      line->AddLeader(TLeaderStyle::kDots, text);
      line->AddText(u"@PAGE@", text, rtaLeft, chapter.Anchor);
    }

    // Bullets whose items hold a nested numbered list and a lettered one.
    TRenderCell* kinds = document.GetSection(1);
    Heading(kinds, kChapters[0]);
    TRenderList bullets(*kinds, TListStyle::kBullet, text);
    bullets.AddItem()->AddText(u"A bulleted item whose text runs over more than one line keeps every line at the "
                               u"same left edge, with the bullet hanging in the indent to its left.",
                               text);
    TRenderCell* steps = bullets.AddItem();
    steps->AddParagraph()->AddText(u"An item of several blocks: a paragraph, then a numbered list.", text);
    TRenderList numbered(*steps, TListStyle::kDecimal, text);
    numbered.AddItem()->AddText(u"First step", text);
    TRenderCell* second = numbered.AddItem();
    second->AddParagraph()->AddText(u"Second step, with choices:", text);
    TRenderList choices(*second, TListStyle::kLowerAlpha, text);
    for (const char16_t* choice : {u"the first choice", u"the second choice"}) choices.AddItem()->AddText(choice, text);
    TRenderList roman(*kinds, TListStyle::kUpperRoman, Font(10, TFontStyle::fsBold), 30);
    roman.SetStart(12);
    for (const char16_t* item : {u"Twelve", u"Thirteen", u"Fourteen"}) roman.AddItem()->AddText(item, text);

    // Sixty numbered items: the list continues on the next page.
    TRenderCell* longer = document.GetSection(2);
    Heading(longer, kChapters[1]);
    TRenderList sixty(*longer, TListStyle::kLowerRoman, Font(12), 36);
    for (int32_t i = 1; i <= 60; ++i)
      sixty.AddItem()->AddText(u"Item number " + Utf8ToWide(std::to_string(i)) + u" of the long list.", Font(12));

    pdf.SetFileName(Utf8ToWide(argv[1]));
    pdf.GenerateToFile();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "lists: %s\n", e.what());
    return 1;
  }
  return 0;
}

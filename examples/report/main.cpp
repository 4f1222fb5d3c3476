// report: a multi-page document built with the TFolium component.
//
//   report OUT.pdf [--fonts embed|reference]
//          [--security 40|128|256 --user PW --owner PW --permissions print,copy,modify]
//          [--standard a-2b|a-2u|a-2a|a-3b|a-3u|a-3a|ua-1[,...]] [--tagged]
//
// It has a page header and a footer with "Page N of M", a table of contents
// whose lines link to the chapters and show their page numbers, justified
// paragraphs with underlined and coloured runs and a first-line indent, a
// nested table whose header row repeats over several pages, an image, an
// external link, and a bookmark for every chapter. Tagged (--tagged, or a
// standard that needs it) it carries a structure tree: its title and chapter
// headings are headings, the picture has an alternative text, and the
// document's language is English.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <folium/folium.h>

using namespace folium;

#ifndef report_ASSETS_DIR
#define report_ASSETS_DIR "assets"
#endif

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: report OUT.pdf [--fonts embed|reference]\n"
               "              [--security 40|128|256 --user PW --owner PW --permissions print,copy,modify]\n"
               "              [--standard a-2b|a-2u|a-2a|a-3b|a-3u|a-3a|ua-1[,...]] [--tagged]\n");
  return 2;
}

// A comma-separated list of standards ("a-2b", "pdf/a-3u") into options;
// false after telling what is wrong with it.
TFont MakeFont(int size, TFontStyles style = {}, TColor color = clBlack, const char16_t* name = u"Arial") {
  TFont font;
  font.SetName(name);
  font.SetSize(size);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

const char16_t* const kChapters[] = {u"Getting started", u"Measuring text", u"Tables across pages",
                                     u"Pictures and links"};

const char16_t kProse[] =
    u"Folium lays out paragraphs of styled text, breaks them into lines and justifies them, so that "
    u"every line but the last of a paragraph fills the column exactly. Words are measured in the fonts "
    u"they are set in, and only the characters a document uses are embedded in the file.";

void AddChapterText(TRenderCell* section, int chapter) {
  const TFont body = MakeFont(11);
  for (int p = 0; p < 3; ++p) {
    TRenderCell* paragraph = section->AddParagraph();
    paragraph->Indent = 18;
    paragraph->Padding = TRect{-1, 4, -1, 4};
    paragraph->AddText(kProse, body, rtaJustify);
    paragraph->AddText(u" This sentence is underlined", MakeFont(11, TFontStyle::fsUnderline), rtaJustify);
    paragraph->AddText(u", and this one is set in blue and bold.", MakeFont(11, TFontStyle::fsBold, clBlue),
                       rtaJustify);
    if (chapter == 2 && p == 1) {
      // "@PAGE@" is a word of its own: the full stop must not touch it.
      paragraph->AddText(u" See page @PAGE@ for the first chapter.", MakeFont(11, {}, clMaroon), rtaJustify,
                         "chapter1");
    }
  }
}

void AddTable(TRenderCell* section) {
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{60, 250, 100, 100});
  table->Border = 1;
  table->Padding = TRect{3, 2, 3, 2};
  table->HasHeader = true;
  const char16_t* heads[] = {u"No.", u"Item", u"Quantity", u"Price"};
  const TFont head = MakeFont(10, TFontStyle::fsBold, clWhite);
  for (int c = 0; c < 4; ++c) {
    TRenderCell* cell = table->GetCells(c, 0);
    cell->BgColor = clNavy;
    cell->AddText(heads[c], head, rtaCenter);
  }
  const TFont body = MakeFont(10);
  for (int r = 1; r <= 120; ++r) {
    const std::u16string n = Utf8ToWide(std::to_string(r));
    table->GetCells(0, r)->AddText(n, body, rtaRight);
    table->GetCells(1, r)->AddText(u"Article number " + n + u" of the catalogue", body);
    table->GetCells(2, r)->AddText(Utf8ToWide(std::to_string(r % 7 + 1)), body, rtaRight);
    table->GetCells(3, r)->AddText(Utf8ToWide(std::to_string(r * 3) + ".50"), body, rtaRight);
    if (r % 2 == 0)
      for (int c = 0; c < 4; ++c) table->GetCells(c, r)->BgColor = RGB(235, 240, 250);
  }
  section->AddParagraph()->AddItem(0, 0, std::move(table));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  TFolium report;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--tagged") {
      TPdfOptions options = report.GetPdfOptions();
      options.Tagged = true;
      report.SetPdfOptions(std::move(options));
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (opt == "--fonts") {
      if (value != "embed" && value != "reference") return Usage();
      report.SetEmbeddedFonts(value == "embed");
    } else if (opt == "--security") {
      if (value != "40" && value != "128" && value != "256") return Usage();
      report.SetSecurity(value == "40" ? sec40bit : value == "128" ? sec128bit : sec256bit);
    } else if (opt == "--user") {
      report.SetSecurityUserPassword(Utf8ToWide(value));
    } else if (opt == "--owner") {
      report.SetSecurityOwnerPassword(Utf8ToWide(value));
    } else if (opt == "--permissions") {
      TFoliumSecurityOptions options;
      std::stringstream list(value);
      std::string p;
      while (std::getline(list, p, ',')) {
        if (p == "print") options.Include(secPrint);
        else if (p == "copy") options.Include(secExtraction);
        else if (p == "modify") options.Include(secModify);
        else if (!p.empty()) return Usage();
      }
      report.SetSecurityOptions(options);
    } else if (opt == "--standard") {
      TPdfOptions options = report.GetPdfOptions();
      try {
        const std::vector<TPdfStandard> more = ParsePdfStandards(value);
        options.Standards.insert(options.Standards.end(), more.begin(), more.end());
      } catch (const EFolium& e) {
        std::fprintf(stderr, "report: --standard: %s\n", e.what());
        return 2;
      }
      report.SetPdfOptions(std::move(options));
    } else {
      return Usage();
    }
  }

  try {
    {
      // The language of the text, for readers that speak it (the catalog's
      // Lang); the text is not hyphenated.
      TPdfOptions options = report.GetPdfOptions();
      options.Language = "en-GB";
      report.SetPdfOptions(std::move(options));
    }
    report.SetPdfTitle(u"Folium report sample");
    report.SetPdfAuthor(u"Folium developers");
    report.SetPdfSubject(u"What the library can do");
    report.GetPageInfo().SetMarginLeft(20);
    report.GetPageInfo().SetMarginRight(20);
    report.GetPageInfo().SetMarginTop(15);
    report.GetPageInfo().SetMarginBottom(15);

    TFoliumDocument& doc = report.GetDocument();
    doc.GetHeader()->AddText(u"Folium report sample", MakeFont(9, TFontStyle::fsItalic, clGray), rtaRight);
    doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", MakeFont(9), rtaCenter);

    // Section 0: the title and the table of contents.
    TRenderCell* front = doc.GetSection(0);
    TRenderCell* heading = front->AddParagraph();
    heading->AddText(u"Folium report", MakeFont(28, TFontStyle::fsBold, clNavy), rtaCenter);
    heading->SetHeading(1);
    heading = front->AddParagraph();
    heading->AddText(u"Contents", MakeFont(16, TFontStyle::fsBold));
    heading->SetHeading(2);
    for (int c = 0; c < 4; ++c) {
      const std::string link = "chapter" + std::to_string(c + 1);
      TRenderCell* line = front->AddParagraph();
      line->AddText(Utf8ToWide(std::to_string(c + 1)) + u". " + kChapters[c] + u" ... page @PAGE@", MakeFont(12),
                    rtaLeft, link);
      report.GetContents().Add(std::u16string(kChapters[c]), link);
    }

    // One body section per chapter: each starts on a new page.
    for (int c = 0; c < 4; ++c) {
      TRenderCell* section = doc.GetSection(c + 1);
      TRenderCell* title = section->AddParagraph();
      title->LinkName = "chapter" + std::to_string(c + 1);
      title->AddText(Utf8ToWide(std::to_string(c + 1)) + u". " + kChapters[c], MakeFont(18, TFontStyle::fsBold));
      title->SetHeading(2);
      AddChapterText(section, c + 1);
      if (c == 2) AddTable(section);
      if (c == 3) {
        TPicture photo;
        photo.LoadFromFile(report_ASSETS_DIR "/photo.jpg");
        auto picture = std::make_unique<TRenderImage>(192, 144, *photo.GetGraphic(), false);
        picture->Alt = u"A photograph that shows how pictures are placed";
        section->AddParagraph()->AddItem(0, 0, std::move(picture));
        section->AddParagraph()->AddText(u"Visit the project at https://example.org/folium", MakeFont(11, TFontStyle::fsUnderline, clBlue),
                                         rtaLeft, "https://example.org/folium");
      }
    }

    report.SetFileName(Utf8ToWide(argv[1]));
    report.GenerateToFile();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "report: %s\n", e.what());
    return 1;
  }
  return 0;
}

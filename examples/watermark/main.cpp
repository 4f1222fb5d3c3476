// watermark: a document of a few pages marked "DRAFT" across every page, or with
// a picture, behind the content or over it.
//
//   watermark OUT.pdf [--over] [--picture FILE] [--standard a-2b|a-2u|a-3b|a-3u]
//
// The text is turned 45 degrees about the page's centre and painted at a
// quarter of its opacity through the page's graphics state.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <folium/folium.h>

using namespace folium;

namespace {

TFont Font(int32_t size, TFontStyles style = {}, int32_t color = 0) {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(size);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

int Usage() {
  std::fprintf(stderr, "usage: watermark OUT.pdf [--over] [--picture FILE] [--standard a-2b|a-2u|a-3b|a-3u]\n");
  return 2;
}

// A comma-separated list of standards ("a-2b", "pdf/a-3u") into options;
// false after telling what is wrong with it.
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  TFoliumWatermark watermark;
  watermark.Text = u"DRAFT";
  watermark.Font = Font(120, TFontStyle::fsBold, 0x0000C0);  // 0x00BBGGRR: a red
  TPdfOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--over") {
      watermark.Over = true;
    } else if (opt == "--picture" && i + 1 < argc) {
      TPicture picture;
      try {
        picture.LoadFromFile(argv[++i]);
      } catch (const EFolium& e) {
        std::fprintf(stderr, "watermark: %s\n", e.what());
        return 1;
      }
      watermark.Picture = picture.GetGraphic()->Clone();
      watermark.Width = 300;
    } else if (opt == "--standard" && i + 1 < argc) {
      try {
        const std::vector<TPdfStandard> more = ParsePdfStandards(argv[++i]);
        options.Standards.insert(options.Standards.end(), more.begin(), more.end());
      } catch (const EFolium& e) {
        std::fprintf(stderr, "watermark: --standard: %s\n", e.what());
        return 2;
      }
    } else {
      return Usage();
    }
  }
  try {
    TFolium pdf;
    pdf.SetPdfOptions(options);
    pdf.SetPdfTitle(u"Watermark");
    pdf.SetWatermark(watermark);
    TFoliumDocument& doc = pdf.GetDocument();
    doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", Font(8), rtaCenter);
    TRenderCell* section = doc.GetSection(0);
    section->AddParagraph()->AddText(u"Quarterly figures (not final)", Font(18, TFontStyle::fsBold));
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"These figures are a draft and will change before the report is issued. ";
    for (int p = 0; p < 6; ++p) section->AddParagraph()->AddText(text, Font(11), rtaJustify);
    // A shaded paragraph: behind the content, the watermark is covered where it crosses it.
    TRenderCell* shaded = section->AddParagraph();
    shaded->BgColor = 0xF0E0D0;
    shaded->AddText(u"A shaded note the watermark passes under (or over, with --over).", Font(14));
    pdf.SetFileName(Utf8ToWide(argv[1]));
    pdf.GenerateToFile();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "watermark: %s\n", e.what());
    return 1;
  }
  return 0;
}

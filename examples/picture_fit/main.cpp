// picture_fit: pictures sized to the page. One half the width of the text,
// one fitted into a box, and one taller than any page, which the layout
// scales down to the room a page has (with a warning) instead of failing.
//
//   picture_fit PICTURE OUT.pdf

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

void Say(TRenderCell& section, const std::u16string& text) {
  TRenderCell* p = section.AddParagraph();
  p->Padding = TRect{0, 6, 0, 4};
  p->AddText(text, Font(10));
}

// A paragraph holding only picture, aligned.
void Show(TRenderCell& section, std::unique_ptr<TRenderImage> picture, TRenderTextAlign align) {
  TRenderCell* p = section.AddParagraph();
  p->AddText(u"", Font(10), align);
  p->AddTextItem(std::move(picture));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: picture_fit PICTURE OUT.pdf\n");
    return 2;
  }
  try {
    TPicture picture;
    picture.LoadFromFile(argv[1]);
    const TGraphic& graphic = *picture.GetGraphic();
    TFolium pdf;
    pdf.SetPdfTitle(u"Pictures that fit");
    pdf.GetPageInfo().SetWidth(148);
    pdf.GetPageInfo().SetHeight(210);
    TRenderCell& section = *pdf.GetDocument().GetSection(0);
    const int32_t width = section.AddParagraph()->InternalWidth();

    Say(section, u"Half the width of the text, the height in proportion:");
    Show(section, TRenderImage::ShareOfWidth(50, width, graphic, false), rtaLeft);
    Say(section, u"Fitted into a box of 200 x 40 points, proportions kept, centred:");
    Show(section, TRenderImage::Contain(200, 40, graphic, false), rtaCenter);
    Say(section, u"Next, a picture 150 x 1200 points: taller than any page, it is scaled to the room a page has.");
    Show(section, std::make_unique<TRenderImage>(150, 1200, graphic, false), rtaCenter);
    Say(section, u"The text after it goes on.");

    pdf.SetFileName(Utf8ToWide(argv[2]));
    pdf.GenerateToFile();
    for (const std::string& warning : pdf.GetWarnings())
      std::fprintf(stderr, "picture_fit: warning: %s\n", warning.c_str());
  } catch (const EFolium& e) {
    std::fprintf(stderr, "picture_fit: %s\n", e.what());
    return 1;
  }
  return 0;
}

// drawing: a page of vector graphics and pictures, written straight through
// the PDF page interface.
//
//   drawing OUT.pdf
//
// Page 1: lines of several widths and colours, framed and filled rectangles,
// an ellipse, a clipped region, a JPEG, a BMP and a PNG with transparency.
// Page 2: the same JPEG again (stored once in the file).

#include <cstdio>
#include <string>

#include <folium/folium.h>

using namespace folium;

// The pictures this sample places live beside its source.
#ifndef drawing_ASSETS_DIR
#define drawing_ASSETS_DIR "assets"
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawing OUT.pdf\n");
    return 2;
  }
  try {
    TPicture photo, badge;
    photo.LoadFromFile(drawing_ASSETS_DIR "/photo.jpg");
    badge.LoadFromFile(drawing_ASSETS_DIR "/badge.png");
    // A 2 x 1 bitmap made in memory: red on the left, blue on the right.
    TBitmap flag(2, 1);
    flag.SetPixel(0, 0, clRed);
    flag.SetPixel(1, 0, clBlue);

    TFileStream file(argv[1], TFileMode::fmCreate);
    TPdfContext context(&file, 595, 842, 0, 0, "", "");
    context.SetDocInfo("Folium Suite 2.0.0.0", "drawing", "Drawing sample", "", "", "");

    TPdfPage* page = context.AddPage();
    // Lines: widths 1 to 5, each in its own colour.
    const TColor colours[] = {clBlack, clRed, clGreen, clBlue, clPurple};
    for (int i = 0; i < 5; ++i) {
      page->WriteStrokeColor(colours[i]);
      page->WriteStrokeWidth(i + 1);
      page->WriteLine(50, 60 + 20 * i, 200, 0);
    }
    // A framed rectangle and a filled one.
    page->WriteStrokeColor(clNavy);
    page->WriteStrokeWidth(2);
    page->WriteRect(300, 50, 120, 80);
    page->WriteFillColor(clYellow);
    page->WriteFillRect(440, 50, 100, 80);
    // An ellipse, filled and outlined.
    page->WriteFillColor(RGB(200, 230, 255));
    page->WriteArc(50, 200, 200, 100);
    page->Write(" B");
    // A clipped region: a large green square seen through a 60 x 60 window.
    page->SetClip(320, 200, 60, 60);
    page->WriteFillColor(clGreen);
    page->WriteFillRect(300, 180, 200, 200);
    page->RemoveClip();
    // Pictures: JPEG, the in-memory bitmap, and the PNG over a red band.
    page->WriteImage(50, 350, 192, 144, photo.GetGraphic(), false);
    page->WriteImage(300, 350, 200, 100, &flag, false);
    page->WriteFillColor(clRed);
    page->WriteFillRect(300, 500, 200, 20);
    page->WriteImage(380, 480, 60, 60, badge.GetGraphic(), false);

    // Page 2 shows the same JPEG: one image object serves both pages.
    TPdfPage* second = context.AddPage();
    second->WriteImage(100, 100, 320, 240, photo.GetGraphic(), false);

    context.Generate(true);
    file.Flush();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "drawing: %s\n", e.what());
    return 1;
  }
  return 0;
}

// drawing: pages of vector graphics and pictures, written straight through
// the PDF page interface.
//
//   drawing OUT.pdf [--save-emf CHART.emf]
//   drawing OUT.pdf --emf FILE.emf [--raster]
//
// Page 1: lines of several widths and colours, framed and filled rectangles,
// an ellipse, a clipped region, a JPEG, a BMP and a PNG with transparency.
// Page 2: the same JPEG again (stored once in the file).
// Page 3: a bar chart drawn on a table cell's own canvas (a recorded
// metafile, translated into PDF vector operators); --save-emf also writes the
// chart as an EMF file of its own.
// With --emf the document is one page showing that EMF file at its natural
// size (one pixel a point, shrunk to fit A4), as vector graphics, or as a
// raster image with --raster.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <folium/folium.h>

using namespace folium;

// The pictures this sample places live beside its source.
#ifndef drawing_ASSETS_DIR
#define drawing_ASSETS_DIR "assets"
#endif

namespace {

// A bar chart in the canvas's units (points on the page), 500 x 300.
void DrawChart(TMetafileCanvas& canvas) {
  const struct {
    const char16_t* Label;
    int Value;
    TColor Colour;
  } bars[] = {{u"North", 42, RGB(70, 130, 180)},
              {u"East", 77, RGB(220, 120, 40)},
              {u"South", 58, RGB(90, 170, 90)},
              {u"West", 91, RGB(200, 60, 70)},
              {u"Online", 65, RGB(140, 100, 190)}};
  const int left = 70, bottom = 260, unit = 2;  // axis origin; points per unit of value

  TEmfLogFont font;
  font.FaceName = u"Arial";
  font.Height = -12;
  canvas.SetFont(font);
  canvas.SetTextColor(clBlack);
  canvas.SetBkMode(1);  // transparent: labels over the grid leave it visible

  // Grid lines and value ticks every 25 units.
  canvas.SetPen({PS_DOT, 1, clSilver});
  for (int v = 25; v <= 100; v += 25) {
    canvas.MoveTo(left, bottom - v * unit);
    canvas.LineTo(480, bottom - v * unit);
    canvas.TextOut(left - 28, bottom - v * unit - 7, AnsiToWide(std::to_string(v)));
  }
  // Bars with their value above and their name below.
  canvas.SetPen({PS_SOLID, 1, clBlack});
  int x = left + 20;
  for (const auto& bar : bars) {
    canvas.SetBrush({BS_SOLID, bar.Colour, 0});
    canvas.Rectangle(x, bottom - bar.Value * unit, x + 56, bottom + 1);
    canvas.TextOut(x + 20, bottom - bar.Value * unit - 16, AnsiToWide(std::to_string(bar.Value)));
    canvas.TextOut(x + 10, bottom + 6, bar.Label);
    x += 80;
  }
  // Axes over the bars' feet.
  canvas.SetPen({PS_GEOMETRIC | PS_ENDCAP_FLAT, 2, clBlack});
  canvas.Polyline({{left, 30}, {left, bottom}, {480, bottom}});
  // The value axis is named upwards: a font turned by 90 degrees.
  font.Escapement = 900;
  font.Orientation = 900;
  font.Weight = kWeightBold;
  canvas.SetFont(font);
  canvas.TextOut(20, 200, u"Units sold");
}

// One page showing the EMF file at its natural size, at most A4.
void PlaceEmf(const std::string& out, const std::string& emf, bool raster) {
  TPicture picture;
  picture.LoadFromFile(emf);
  if (dynamic_cast<TMetafile*>(picture.GetGraphic()) == nullptr)
    throw EFolium(TErrorCode::kUnsupported, "not an EMF file: " + emf);
  const double shrink =
      std::min({1.0, 595.0 / std::max(picture.GetWidth(), 1), 842.0 / std::max(picture.GetHeight(), 1)});
  const int32_t width = std::max(1, int32_t(picture.GetWidth() * shrink));
  const int32_t height = std::max(1, int32_t(picture.GetHeight() * shrink));
  // The document is made in memory and written once it is complete, so a
  // picture that fails leaves no file behind.
  TMemoryStream document;
  TPdfContext context(&document, width, height, 0, 0, "", "");
  context.SetDocInfo("Folium Suite 2.0.0.0", "drawing", "EMF file", "", "", "");
  context.AddPage()->WriteImage(0, 0, width, height, picture.GetGraphic(), raster);
  context.Generate(true);
  document.SaveToFile(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, emf, saveEmf;
  bool raster = false, usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--emf" && i + 1 < argc) emf = argv[++i];
    else if (arg == "--save-emf" && i + 1 < argc) saveEmf = argv[++i];
    else if (arg == "--raster") raster = true;
    else if (out.empty() && arg.rfind("--", 0) != 0) out = arg;
    else usage = true;
  }
  if (usage || out.empty() || (raster && emf.empty()) || (!emf.empty() && !saveEmf.empty())) {
    std::fprintf(stderr, "usage: drawing OUT.pdf [--save-emf CHART.emf]\n"
                         "       drawing OUT.pdf --emf FILE.emf [--raster]\n");
    return 2;
  }
  try {
    if (!emf.empty()) {
      PlaceEmf(out, emf, raster);
      return 0;
    }
    TPicture photo, badge;
    photo.LoadFromFile(drawing_ASSETS_DIR "/photo.jpg");
    badge.LoadFromFile(drawing_ASSETS_DIR "/badge.png");
    // A 2 x 1 bitmap made in memory: red on the left, blue on the right.
    TBitmap flag(2, 1);
    flag.SetPixel(0, 0, clRed);
    flag.SetPixel(1, 0, clBlue);

    TMemoryStream document;
    TPdfContext context(&document, 595, 842, 0, 0, "", "");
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

    // Page 3: the chart on the free-drawing canvas of a cell, whose units are
    // points from the cell's top-left corner. The cell's first drawing ends
    // the recording; its text is drawn over the chart.
    context.AddPage();
    TPdfWriter writer(&context);
    TRenderTable table(std::vector<int32_t>{500});
    TRenderCell* cell = table.GetCells(0, 0);
    DrawChart(*cell->Canvas());
    TFont caption;
    caption.SetName(u"Arial");
    caption.SetSize(14);
    caption.SetStyle(TFontStyles{TFontStyle::fsBold});
    cell->Padding = TRect{70, 0, 0, 0};
    cell->AddText(u"Sales by region", caption);
    table.Draw(writer, 50, 80);
    if (!saveEmf.empty()) {
      TMetafile chart;
      chart.SetWidth(500);
      chart.SetHeight(300);
      {
        TMetafileCanvas canvas(chart);
        DrawChart(canvas);
      }
      chart.SaveToFile(saveEmf);
    }

    context.Generate(true);
    document.SaveToFile(out);
  } catch (const EFolium& e) {
    std::fprintf(stderr, "drawing: %s\n", e.what());
    return 1;
  }
  return 0;
}

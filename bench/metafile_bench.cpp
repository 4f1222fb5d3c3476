// A recorded metafile of many small shapes placed on a PDF page as vector
// operators, against rasterising the same picture with Cairo at the page's
// size (the raster flag's path, before any image encoding). Both play every
// record through the measuring context, so the ratio shows what translating
// into operators costs next to painting pixels.

#include <benchmark/benchmark.h>

#include <vector>

#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/stream.h>

using namespace folium;

namespace {

constexpr int32_t kWidth = 500;
constexpr int32_t kHeight = 700;

// A grid of bars, outlined polygons and ellipses in changing colours: the kind
// of picture a chart or a diagram records.
void MakePicture(TMetafile& picture, int shapes) {
  picture.SetWidth(kWidth);
  picture.SetHeight(kHeight);
  {
    TMetafileCanvas canvas(picture);
    for (int i = 0; i < shapes; ++i) {
      const int32_t x = (i * 37) % (kWidth - 20), y = (i * 53) % (kHeight - 20);
      const TColor color = static_cast<TColor>((unsigned(i) * 0x3D5A7u) & 0xFFFFFF);
      canvas.SetBrush(TEmfBrush{BS_SOLID, color, 0});
      canvas.SetPen(TEmfPen{PS_SOLID, 1 + i % 3, static_cast<TColor>(color ^ 0x808080)});
      switch (i % 3) {
        case 0: canvas.Rectangle(x, y, x + 12, y + 18); break;
        case 1: canvas.Ellipse(x, y, x + 16, y + 10); break;
        default: canvas.Polygon({{x, y}, {x + 15, y + 4}, {x + 9, y + 16}, {x + 2, y + 11}}); break;
      }
    }
  }
}

void BM_MetafileToVectors(benchmark::State& state) {
  TMetafile picture;
  MakePicture(picture, static_cast<int>(state.range(0)));
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream out;
    TPdfContext context(&out, 595, 842, 0, 0, "", "");
    context.AddPage()->WriteMetaFile(40, 60, kWidth, kHeight, picture);
    context.Generate(true);
    bytes += out.GetSize();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(bytes);
}

// The baseline: the same records painted into pixels at one pixel per point.
void BM_MetafileToRaster(benchmark::State& state) {
  TMetafile picture;
  MakePicture(picture, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TBitmap raster;
    raster.SetSize(kWidth, kHeight);
    picture.Draw(raster);
    benchmark::DoNotOptimize(raster);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MetafileToVectors)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileToRaster)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

// Enhanced metafiles: the record structure on loading, every record played
// the way the PDF translation plays it (shapes inside a path bracket, state
// read back, pens' dashes, brushes' fill colours and tiling patterns, text laid out, bitmaps
// decoded), a small rasterisation with Cairo (text included), the raster
// made for a placement, and the translation itself onto a page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <folium/core/exception.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/metafile.h>
#include <folium/platform/stream.h>

#include "platform/emf_context.h"
#include "platform/emf_text.h"

namespace {

bool IsShape(uint32_t type) {
  using namespace folium;
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_ANGLEARC: case EMR_ELLIPSE: case EMR_RECTANGLE:
    case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_LINETO: case EMR_ARCTO:
    case EMR_POLYDRAW: case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: case EMR_POLYDRAW16:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folium;
  TMetafile metafile;
  try {
    metafile.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EFolium&) {
    return 0;
  }
  try {
    TEmfContext dc;
    size_t sink = 0;
    EnumMetafile(metafile, dc, TMetafileRect{10, 20, 310, 220}, [&](TEmfContext& c, const TEmfRecord& r) {
      // The path is read where a translation reads it: after a shape, and
      // before the records that paint with it.
      const bool paintsPath = r.Type == EMR_FILLPATH || r.Type == EMR_STROKEPATH || r.Type == EMR_STROKEANDFILLPATH;
      if (paintsPath) sink += c.GetPath().size();
      if (IsShape(r.Type) && !c.InPathBracket()) {
        c.BeginPath();
        c.PlayRecord(r);
        c.EndPath();
        sink += c.GetPath().size() + c.GetTargetPath().size();
      } else {
        c.PlayRecord(r);
      }
      sink += c.GetCurrentFont().FaceName.size();
      TEmfPen pen;
      TEmfBrush brush;
      sink += c.GetCurrentPen(pen) + c.GetCurrentBrush(brush);
      sink += PenDashes(pen).size() + size_t(c.GetFillColor(brush) & 1);
      TEmfBrushPattern pattern;
      if (c.GetBrushPattern(brush, pattern)) sink += pattern.Ink.size();
      if (r.Type == EMR_EXTTEXTOUTW || r.Type == EMR_EXTTEXTOUTA) {
        try {
          emf::TExtTextOut text = emf::ExtTextOut(r);
          const std::u16string units = RecordText(c, text);
          if (units.size() <= 4096) {
            TEmfTextMetrics metrics;
            metrics.Ascent = 10;
            metrics.Height = 12;
            metrics.Advance = [](char32_t ch) { return double(ch % 17); };
            sink += LayoutText(c, text, units, metrics).Runs.size();
          }
        } catch (const EFolium&) {
        }
      }
      const TXForm x = c.GetWorldTransform();
      sink += x.eM11 > 0;
      if (r.Type == EMR_STRETCHDIBITS || r.Type == EMR_STRETCHBLT) {
        try {
          TBitmap raster;
          TEmfContext::RecordBitmap(r, raster);
          sink += size_t(raster.GetWidth());
        } catch (const EFolium&) {
        }
      }
      return r.Type != EMR_EOF;
    });
    TBitmap raster(std::min(metafile.GetWidth(), 64), std::min(metafile.GetHeight(), 64));
    metafile.Draw(raster);
    // The raster made for a placement, whatever the natural size.
    const TGraphic& placed = metafile.RasterFor(30, 20);
    TBitmap small(placed.GetWidth(), placed.GetHeight());
    placed.Draw(small);
    (void)sink;
  } catch (const EFolium&) {
  }
  try {
    TMemoryStream out;
    TPdfContext pdf(&out, 300, 300, 0, 0, "", "");
    pdf.AddPage()->WriteMetaFile(10, 20, 200, 150, metafile);
  } catch (const EFolium&) {
  }
  return 0;
}

// Enhanced metafiles become PDF vector operators record by record. Every
// record is also played onto a measuring context, which keeps the drawing
// state (objects, transform, path, font); the operators read that state back.
// Text becomes words of the page, inserted later at the stream position where
// they were added, so they are drawn under the same transformation.
#include <folium/pdf/page.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include <folium/core/number_text.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/emf_context.h>
#include <folium/platform/font.h>
#include <folium/platform/metafile.h>

namespace folium {

namespace {

constexpr uint32_t kRopPatCopy = 0xF00021;
// A word's width is a 32-bit sum of per-character widths: longer texts than
// this are no drawing anyone recorded, and could overflow it.
constexpr size_t kMaxTextUnits = size_t{1} << 16;

// Logical units to the hundredths that word positions take, saturated.
int32_t Hundredths(int32_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} * 100, INT32_MIN, INT32_MAX));
}

enum class TShapeKind { None, Open, Closed };

TShapeKind ShapeKind(uint32_t type) {
  switch (type) {
    case EMR_POLYGON: case EMR_POLYPOLYGON: case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT:
    case EMR_CHORD: case EMR_PIE: case EMR_POLYGON16: case EMR_POLYPOLYGON16:
      return TShapeKind::Closed;
    case EMR_POLYBEZIER: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO: case EMR_POLYPOLYLINE:
    case EMR_ANGLEARC: case EMR_ARC: case EMR_LINETO: case EMR_ARCTO: case EMR_POLYDRAW: case EMR_POLYBEZIER16:
    case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: case EMR_POLYPOLYLINE16:
    case EMR_POLYDRAW16:
      return TShapeKind::Open;
    default:
      return TShapeKind::None;
  }
}

}  // namespace

void TPdfPage::WriteMetaFile(int32_t x, int32_t y, int32_t width, int32_t height, const TMetafile& emf) {
  FMetaPathActive = false;
  FMetaJoinStyle = -1;
  FMetaCapStyle = -1;
  // Written before the clip, so they stay in force after the metafile.
  WriteFillColor(0xFFFFFF);
  WriteStrokeColor(0);
  WriteStrokeWidth(0);
  TEmfContext dc;
  FMetaRect = TMetafileRect{x, y, x + width, y + height};
  SetClip(x, y, width, height);
  Write(" q");
  EnumMetafile(emf, dc, FMetaRect, [this](TEmfContext& context, const TEmfRecord& rec) {
    ProcessMetaRecord(context, rec);
    return rec.Type != EMR_EOF;
  });
  Write(" Q");
  RemoveClip();
  FCurMatrix = TXForm{0, 0, 0, 0, 0, 0};
}

void TPdfPage::ProcessMetaRecord(TEmfContext& dc, const TEmfRecord& rec) {
  if (FMetaPathActive) {
    // Inside a path bracket the shapes only build the context's path.
    if (rec.Type == EMR_ENDPATH || rec.Type == EMR_ABORTPATH) FMetaPathActive = false;
    dc.PlayRecord(rec);
    return;
  }

  auto updateTransformationMatrix = [&] {
    const TXForm m = dc.GetWorldTransform();
    if (m == FCurMatrix) return;
    FCurMatrix = m;
    WriteFmt(" Q q %.5f %.5f %.5f %.5f %.5f %.5F cm",
             {double(m.eM11), double(m.eM12), double(m.eM21), double(m.eM22), double(m.eDx), double(m.eDy)});
    // The " Q" dropped whatever the previous inner state set.
    FMetaCapStyle = -1;
    FMetaJoinStyle = -1;
    SetCurFillColor(-1);
    SetCurStrokeColor(-1);
  };
  auto updatePen = [&] {
    TEmfPen pen;
    if (!dc.GetCurrentPen(pen) || pen.Style == PS_NULL) return false;
    WriteStrokeWidth(pen.Width);
    WriteStrokeColor(pen.Color);
    const int32_t cap = int32_t(pen.Style & 0xF00);
    if (cap != FMetaCapStyle) {
      FMetaCapStyle = cap;
      Write(cap == 0 ? " 1 J" : cap == 0x100 ? " 2 J" : " 0 J");
    }
    const int32_t join = int32_t(pen.Style & 0xF000);
    if (join != FMetaJoinStyle) {
      FMetaJoinStyle = join;
      Write(join == 0 ? " 1 j" : join == 0x1000 ? " 2 j" : " 0 j");
    }
    return true;
  };
  auto updateBrush = [&] {
    TEmfBrush brush;
    if (!dc.GetCurrentBrush(brush) || brush.Style == BS_NULL) return false;
    WriteFillColor(brush.Color);
    return true;
  };
  auto applyPath = [&] {
    const std::vector<TPathPoint> path = dc.GetPath();
    for (size_t i = 0; i < path.size(); ++i) {
      uint8_t type = path[i].Type;
      switch (type & ~PT_CLOSEFIGURE) {
        case PT_MOVETO: WriteFmt(" %d %d m", {path[i].X, path[i].Y}); break;
        case PT_LINETO: WriteFmt(" %d %d l", {path[i].X, path[i].Y}); break;
        case PT_BEZIERTO:
          if (i + 2 >= path.size()) return;
          WriteFmt(" %d %d %d %d %d %d c", {path[i].X, path[i].Y, path[i + 1].X, path[i + 1].Y, path[i + 2].X,
                                             path[i + 2].Y});
          i += 2;
          type = path[i].Type;
          break;
        default: break;
      }
      if (type & PT_CLOSEFIGURE) Write(" h");
    }
  };
  const bool alternate = dc.GetPolyFillMode() == ALTERNATE;
  auto doStroke = [&] {
    updateTransformationMatrix();
    if (!updatePen()) return;
    applyPath();
    Write(" S");
  };
  auto doFillStroke = [&] {
    updateTransformationMatrix();
    const bool brush = updateBrush();
    const bool pen = updatePen();
    if (!brush && !pen) return;
    applyPath();
    if (brush && pen) Write(alternate ? " b*" : " b");
    else if (brush) Write(alternate ? " f*" : " f");
    else Write(" S");
  };
  auto doFill = [&] {
    updateTransformationMatrix();
    if (!updateBrush()) return;
    applyPath();
    Write(alternate ? " f*" : " f");
  };

  const TShapeKind shape = ShapeKind(rec.Type);
  if (shape != TShapeKind::None) {
    // The shape becomes the context's path, played once.
    dc.BeginPath();
    dc.PlayRecord(rec);
    dc.EndPath();
    if (shape == TShapeKind::Open) doStroke();
    else doFillStroke();
    return;
  }

  TByteReader r = rec.Reader();
  switch (rec.Type) {
    case EMR_HEADER: {
      const TEmfHeader& h = dc.GetHeader();
      FMetaFrame = h.Frame;
      const double mx = double(int64_t{h.Millimeters.Cx} * 100) / h.Device.Cx;
      const double my = double(int64_t{h.Millimeters.Cy} * 100) / h.Device.Cy;
      const double frameW = double(h.Frame.Right) - h.Frame.Left, frameH = double(h.Frame.Bottom) - h.Frame.Top;
      // A frame without width or height has no scale: nothing is written then.
      if (frameW == 0 || frameH == 0) break;
      const double fx = (double(FMetaRect.Right) - FMetaRect.Left - 1) / frameW;
      const double fy = (double(FMetaRect.Bottom) - FMetaRect.Top - 1) / frameH;
      WriteFmt(" %.5f 0 0 %.5f %.3f %.3f cm",
               {mx * fx, my * fy, FMetaRect.Left - h.Frame.Left * fx + 0.5, FMetaRect.Top - h.Frame.Top * fy + 0.5});
      break;
    }
    case EMR_SETWINDOWEXTEX:
      rec.NeedSize(16);
      FMetaExt = TEmfSize{r.I32LE(), r.I32LE()};
      break;
    case EMR_SETVIEWPORTEXTEX: {
      rec.NeedSize(16);
      const int32_t cx = r.I32LE(), cy = r.I32LE();
      updateTransformationMatrix();
      // Without a window extent there is no ratio to write.
      if (FMetaExt.Cx != 0 && FMetaExt.Cy != 0)
        WriteFmt(" %.5f 0 0 %.5f 0 0 cm", {double(cx) / FMetaExt.Cx, double(cy) / FMetaExt.Cy});
      break;
    }
    case EMR_BEGINPATH:
      FMetaPathActive = true;
      break;
    case EMR_CLOSEFIGURE:
      Write(" h");
      break;
    case EMR_FILLPATH: doFill(); break;
    case EMR_STROKEANDFILLPATH: doFillStroke(); break;
    case EMR_STROKEPATH: doStroke(); break;
    case EMR_BITBLT: {
      const emf::TBitBlt b = emf::BitBlt(rec);
      updateTransformationMatrix();
      if (b.Rop == kRopPatCopy) {
        if (updateBrush()) WriteFmt(" %d %d %d %d re f", {b.XDest, b.YDest, b.CxDest, b.CyDest});
      } else {
        const std::string rop = IntToAnsiHex(int32_t(b.Rop), 8);
        const TPdfArg arg(rop.c_str());
        debug("unsupported bitblt rop %s", TPdfArgs(&arg, 1));
      }
      break;
    }
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS: {
      updateTransformationMatrix();
      int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
      if (rec.Type == EMR_STRETCHDIBITS) {
        const emf::TStretchDiBits s = emf::StretchDiBits(rec);
        if (s.CxSrc == s.CxDest && s.CySrc == s.CyDest) break;
        xDest = s.XDest; yDest = s.YDest; cxDest = s.CxDest; cyDest = s.CyDest;
      } else {
        const emf::TBitBlt b = emf::BitBlt(rec);
        xDest = b.XDest; yDest = b.YDest; cxDest = b.CxDest; cyDest = b.CyDest;
      }
      TBitmap raster;
      TEmfContext::RecordBitmap(rec, raster);
      // A source without pixels makes no image object.
      if (raster.Empty()) break;
      WriteImage(xDest, yDest, cxDest, cyDest, &raster, false);
      break;
    }
    case EMR_EXTTEXTOUTW: {
      // Checked before anything is written: counts and offsets must lie inside the record.
      const emf::TExtTextOut text = emf::ExtTextOutW(rec);
      if (text.Text.size() > kMaxTextUnits)
        rec.Fail("has " + std::to_string(text.Text.size()) + " characters, more than " +
                 std::to_string(kMaxTextUnits) + " in one text");
      updateTransformationMatrix();
      int32_t escapement = 0;
      {
        const std::unique_ptr<TFont> font = FontFromDC(dc, escapement);
        GetContext()->SetFont(*font);
      }
      // The text block of a word is written with y downwards, as the page's
      // own space is. A logical space of the other handedness (y upwards, as
      // the metric mapping modes have it) would show the glyphs upside down,
      // where the platform draws text upright whatever the mapping; such a
      // word gets a frame of its own turned back the right way.
      const TXForm& m = FCurMatrix;
      const bool flipped = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21 < 0;
      if (escapement != 0 || flipped) {
        // Escapement turns counter-clockwise as seen, about the reference point.
        const double a = (escapement % 3600) * std::numbers::pi / 1800;
        const double c = std::cos(a), s = std::sin(a);
        const TEmfPoint at = escapement != 0 ? text.Reference : TEmfPoint{text.Bounds.Left, text.Bounds.Top};
        // Turned back, the frame's second column changes sign.
        const double back = flipped ? -1 : 1;
        WriteFmt(" q %.5f %.5f %.5f %.5f %d %d cm", {c, -s * back, s, c * back, at.X, at.Y});
        AddWordW(text.Text, 0, 0);
        Write(" Q");
      } else {
        // The bounding box places the text whatever text alignment is in force.
        AddWordW(text.Text, Hundredths(text.Bounds.Left), Hundredths(text.Bounds.Top));
      }
      break;
    }
    default:
      break;
  }
  dc.PlayRecord(rec);
}

}  // namespace folium

// Enhanced metafiles become PDF vector operators record by record. Every
// record is also played onto a measuring context, which keeps the drawing
// state (objects, transform, path, font); the operators read that state back.
// Text becomes words of the page, inserted later at the stream position where
// they were added, so they are drawn under the same transformation.
#include <folium/pdf/page.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font.h>
#include <folium/platform/metafile.h>

#include "core/number_text.h"
#include "platform/emf_context.h"
#include "platform/emf_text.h"

namespace folium {

namespace {

constexpr uint32_t kRopPatCopy = 0xF00021;
// A word's width is a 32-bit sum of per-character widths: longer texts than
// this are no drawing anyone recorded, and could overflow it.
constexpr size_t kMaxTextUnits = size_t{1} << 16;

// Logical units to the hundredths that word positions take, saturated.
int32_t Hundredths(double v) {
  return static_cast<int32_t>(std::clamp<double>(std::round(v * 100), INT32_MIN, INT32_MAX));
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

// A colour as the three fill components of "rg".
std::string RgbText(TColor colour) {
  return FormatPdf(" %1.3f %1.3f %1.3f rg",
                   {(colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0});
}

// The number of the coloured tiling pattern that paints a brush's pattern on
// pages of the given height, made once per distinct pattern, colours and
// placement. Pattern space has one unit per cell with y downwards; its matrix
// maps it onto the page's default space, whose y goes upwards.
int32_t TilingPattern(TPdfContext& context, const TEmfBrushPattern& p, int32_t pageHeight) {
  auto fixed = [](double v) { return std::round(v * 1e5) / 1e5; };
  const double matrix[6] = {fixed(p.Cell.eM11), 0, 0, fixed(-double(p.Cell.eM22)), fixed(p.Cell.eDx),
                            fixed(pageHeight - double(p.Cell.eDy))};
  std::string key = FormatPdf("%d %d %d %d %d %.5f %.5f %.5f %.5f|",
                              {p.Width, p.Height, int32_t(p.Foreground), int32_t(p.Background),
                               int32_t(p.Transparent), matrix[0], matrix[3], matrix[4], matrix[5]});
  key.append(p.Ink.begin(), p.Ink.end());
  return context.PatternNumber(key, [&] {
    // Each tile paints a margin of one cell more on every side, the cells
    // its neighbours have there: renderers that draw tiles one by one with
    // smoothed edges would otherwise leave faint seams between them.
    TPdfStream* pattern = context.NewStream(
        {"Type", "Pattern", "PatternType", 1, "PaintType", 1, "TilingType", 1, "BBox",
         context.NewArray({-1, -1, p.Width + 1, p.Height + 1}), "XStep", p.Width, "YStep", p.Height, "Resources",
         context.NewDictionary(), "Matrix",
         context.NewArray({matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]})});
    if (!p.Transparent) {
      pattern->Write(RgbText(p.Background));
      pattern->WriteFmt(" -1 -1 %d %d re f", {p.Width + 2, p.Height + 2});
    }
    // The foreground cells, one rectangle per run of a row.
    auto ink = [&](int32_t x, int32_t y) {
      return p.Ink[size_t((y + p.Height) % p.Height) * size_t(p.Width) + size_t((x + p.Width) % p.Width)] != 0;
    };
    std::string runs;
    for (int32_t y = -1; y <= p.Height; ++y) {
      for (int32_t x = -1; x <= p.Width;) {
        if (!ink(x, y)) {
          ++x;
          continue;
        }
        int32_t end = x;
        while (end <= p.Width && ink(end, y)) ++end;
        runs += FormatPdf(" %d %d %d 1 re", {x, y, end - x});
        x = end;
      }
    }
    if (!runs.empty()) pattern->Write(RgbText(p.Foreground) + runs + " f");
    return pattern;
  });
}

}  // namespace

void TPdfPage::WriteMetaFile(int32_t x, int32_t y, int32_t width, int32_t height, const TMetafile& emf) {
  FMetaPathActive = false;
  FMetaJoinStyle = -1;
  FMetaCapStyle = -1;
  FMetaDash.clear();
  // Written before the clip, so they stay in force after the metafile.
  WriteFillColor(0xFFFFFF);
  WriteStrokeColor(0);
  WriteStrokeWidth(0);
  TEmfContext dc;
  FMetaRect = TMetafileRect{x, y, x + width, y + height};
  SetClip(x, y, width, height);
  Write(" q");
  EnumMetafile(emf, dc, FMetaRect, [this](TEmfContext& context, const TEmfRecord& rec) {
    // A damaged record costs that record only: its fields are checked before
    // anything of it is written, and the reader stays in bounds. A file whose
    // record structure is broken fails in the enumeration itself.
    const bool inBracket = context.InPathBracket();
    try {
      ProcessMetaRecord(context, rec);
    } catch (const EFormatError&) {
      if (!inBracket && context.InPathBracket()) context.AbortPath();
    }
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

  const TShapeKind shape = ShapeKind(rec.Type);
  if (shape != TShapeKind::None) {
    MetaShape(dc, rec, shape == TShapeKind::Closed);
    return;
  }

  switch (rec.Type) {
    // State.
    case EMR_HEADER: MetaHeader(dc); break;
    case EMR_SETWINDOWEXTEX: {
      rec.NeedSize(16);
      TByteReader r = rec.Reader();
      FMetaExt = TEmfSize{r.I32LE(), r.I32LE()};
      break;
    }
    case EMR_SETVIEWPORTEXTEX:
      // The measuring context keeps the window and viewport mapping in the
      // transform it reports (where the mapping mode takes extents at all),
      // so the next drawing's transformation update brings it to the page.
      // A scaling of its own here would count the mapping twice, and where
      // the mode ignores extents (the metric modes) shrink the picture away.
      break;
    // Paths.
    case EMR_BEGINPATH: FMetaPathActive = true; break;
    case EMR_CLOSEFIGURE: Write(" h"); break;
    case EMR_FILLPATH: MetaFill(dc); break;
    case EMR_STROKEANDFILLPATH: MetaFillStroke(dc); break;
    case EMR_STROKEPATH: MetaStroke(dc); break;
    // Bitmaps and text.
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: MetaBitmap(dc, rec); break;
    case EMR_EXTTEXTOUTW: case EMR_EXTTEXTOUTA: MetaText(dc, rec); break;
    default: break;
  }
  dc.PlayRecord(rec);
}

// ---- drawing state ---------------------------------------------------------

void TPdfPage::MetaTransform(const TEmfContext& dc) {
  const TXForm m = dc.GetWorldTransform();
  if (m == FCurMatrix) return;
  FCurMatrix = m;
  WriteFmt(" Q q %.5f %.5f %.5f %.5f %.5f %.5F cm",
           {double(m.eM11), double(m.eM12), double(m.eM21), double(m.eM22), double(m.eDx), double(m.eDy)});
  // The " Q" dropped whatever the previous inner state set.
  FMetaCapStyle = -1;
  FMetaJoinStyle = -1;
  FMetaDash.clear();
  SetCurFillColor(-1);
  SetCurStrokeColor(-1);
}

bool TPdfPage::MetaPen(const TEmfContext& dc) {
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
  // Dashed and dotted styles; a solid pen after them writes the solid pattern back.
  const std::vector<double> dashes = PenDashes(pen);
  if (!dashes.empty() || !FMetaDash.empty()) {
    std::string dash;
    for (double d : dashes) dash += (dash.empty() ? "" : " ") + std::to_string(static_cast<int64_t>(d));
    dash = " [" + dash + "] 0 d";
    if (dash != FMetaDash) {
      FMetaDash = dash;
      Write(dash);
    }
  }
  return true;
}

bool TPdfPage::MetaBrush(const TEmfContext& dc) {
  TEmfBrush brush;
  if (!dc.GetCurrentBrush(brush) || brush.Style == BS_NULL) return false;
  // Hatched and monochrome pattern brushes tile their pattern; colour
  // patterns fill with their average colour.
  TEmfBrushPattern pattern;
  if (dc.GetBrushPattern(brush, pattern)) {
    WriteFmt(" /Pattern cs /P%d scn", {TilingPattern(*GetContext(), pattern, GetPageHeight())});
    SetCurFillColor(-1);  // the next colour goes out in full, back in the RGB space
    return true;
  }
  WriteFillColor(dc.GetFillColor(brush));
  return true;
}

// ---- paths -----------------------------------------------------------------

void TPdfPage::MetaPath(const TEmfContext& dc) {
  // Paths are most of what a drawing writes: the coordinates go straight
  // into the stream, as " %d %d m" would write them.
  const std::vector<TPathPoint> path = dc.GetPath();
  std::string& out = Data();
  out.reserve(out.size() + path.size() * 12);
  auto point = [&out](const TPathPoint& p) {
    char text[32];
    text[0] = ' ';
    char* end = std::to_chars(text + 1, text + 12, p.X).ptr;  // 11 characters hold any 32-bit value
    *end = ' ';
    end = std::to_chars(end + 1, text + sizeof text, p.Y).ptr;
    out.append(text, size_t(end - text));
  };
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t type = path[i].Type;
    switch (type & ~PT_CLOSEFIGURE) {
      case PT_MOVETO: point(path[i]); out += " m"; break;
      case PT_LINETO: point(path[i]); out += " l"; break;
      case PT_BEZIERTO:
        if (i + 2 >= path.size()) return;
        point(path[i]);
        point(path[i + 1]);
        point(path[i + 2]);
        out += " c";
        i += 2;
        type = path[i].Type;
        break;
      default: break;
    }
    if (type & PT_CLOSEFIGURE) out += " h";
  }
}

void TPdfPage::MetaStroke(const TEmfContext& dc) {
  MetaTransform(dc);
  if (!MetaPen(dc)) return;
  MetaPath(dc);
  Write(" S");
}

void TPdfPage::MetaFillStroke(const TEmfContext& dc) {
  MetaTransform(dc);
  const bool brush = MetaBrush(dc);
  const bool pen = MetaPen(dc);
  if (!brush && !pen) return;
  MetaPath(dc);
  const bool alternate = dc.GetPolyFillMode() == ALTERNATE;
  if (brush && pen) Write(alternate ? " b*" : " b");
  else if (brush) Write(alternate ? " f*" : " f");
  else Write(" S");
}

void TPdfPage::MetaFill(const TEmfContext& dc) {
  MetaTransform(dc);
  if (!MetaBrush(dc)) return;
  MetaPath(dc);
  Write(dc.GetPolyFillMode() == ALTERNATE ? " f*" : " f");
}

// ---- records ---------------------------------------------------------------

void TPdfPage::MetaShape(TEmfContext& dc, const TEmfRecord& rec, bool closed) {
  // The shape becomes the context's path, played once.
  dc.BeginPath();
  dc.PlayRecord(rec);
  dc.EndPath();
  if (closed) MetaFillStroke(dc);
  else MetaStroke(dc);
}

void TPdfPage::MetaHeader(const TEmfContext& dc) {
  const TEmfHeader& h = dc.GetHeader();
  FMetaFrame = h.Frame;
  const double mx = double(int64_t{h.Millimeters.Cx} * 100) / h.Device.Cx;
  const double my = double(int64_t{h.Millimeters.Cy} * 100) / h.Device.Cy;
  const double frameW = double(h.Frame.Right) - h.Frame.Left, frameH = double(h.Frame.Bottom) - h.Frame.Top;
  // A frame without width or height has no scale: nothing is written then.
  if (frameW == 0 || frameH == 0) return;
  const double fx = (double(FMetaRect.Right) - FMetaRect.Left - 1) / frameW;
  const double fy = (double(FMetaRect.Bottom) - FMetaRect.Top - 1) / frameH;
  WriteFmt(" %.5f 0 0 %.5f %.3f %.3f cm",
           {mx * fx, my * fy, FMetaRect.Left - h.Frame.Left * fx + 0.5, FMetaRect.Top - h.Frame.Top * fy + 0.5});
}

void TPdfPage::MetaBitmap(const TEmfContext& dc, const TEmfRecord& rec) {
  MetaTransform(dc);
  int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
  if (rec.Type == EMR_STRETCHDIBITS) {
    const emf::TStretchDiBits s = emf::StretchDiBits(rec);
    xDest = s.XDest; yDest = s.YDest; cxDest = s.CxDest; cyDest = s.CyDest;
  } else {
    const emf::TBitBlt b = emf::BitBlt(rec);
    xDest = b.XDest; yDest = b.YDest; cxDest = b.CxDest; cyDest = b.CyDest;
    if (b.Dib.Info.empty()) {
      // Without a source bitmap only the pattern copy paints, with the brush.
      if (rec.Type != EMR_BITBLT) return;
      if (b.Rop == kRopPatCopy) {
        if (MetaBrush(dc)) WriteFmt(" %d %d %d %d re f", {b.XDest, b.YDest, b.CxDest, b.CyDest});
      } else {
        const std::string rop = IntToAnsiHex(int32_t(b.Rop), 8);
        const TPdfArg arg(rop.c_str());
        debug("unsupported bitblt rop %s", TPdfArgs(&arg, 1));
      }
      return;
    }
  }
  // A bitmap copied at its own size is drawn too: whole pictures are made of one.
  TBitmap raster;
  TEmfContext::RecordBitmap(rec, raster);
  // A source without pixels makes no image object.
  if (raster.Empty()) return;
  WriteImage(xDest, yDest, cxDest, cyDest, &raster, false);
}

void TPdfPage::MetaText(TEmfContext& dc, const TEmfRecord& rec) {
  // Checked before anything is written: counts and offsets must lie inside the record.
  emf::TExtTextOut record = emf::ExtTextOut(rec);
  const size_t units = std::max(record.Text.size(), record.Ansi.size());
  if (units > kMaxTextUnits)
    rec.Fail(TErrorCode::kLimitExceeded, "has " + std::to_string(units) + " characters, more than " +
                                             std::to_string(kMaxTextUnits) + " in one text");
  MetaTransform(dc);
  int32_t escapement = 0;
  const std::unique_ptr<TFont> font = FontFromDC(dc, escapement);
  TPdfContext* context = GetContext();
  context->SetFont(*font);
  const std::u16string text = RecordText(dc, record);
  const double em = context->GetCurFontHeight();
  TEmfTextMetrics metrics;
  metrics.Ascent = context->GetCurFontBaseLine();
  metrics.Height = (dc.GetTextAlign() & TA_BASELINE) == TA_BOTTOM ? GetTextMetrics(*font).Height : em;
  // The text is measured as a document's is: character by character in the
  // registry's faces, a character the face lacks in a fallback face that has
  // it, shaped. Kerning stays out of the measure: the record's advances
  // place the characters, and most producers' advances have none.
  TFontManager& fonts = context->GetFonts();
  const std::string& features = *fonts.Features();
  std::vector<int32_t> advances;
  fonts.ClusterAdvances(text, features.empty() ? "-kern" : features + ",-kern", advances, metrics.ClusterStarts);
  metrics.Advances.reserve(advances.size());
  for (const int32_t advance : advances) metrics.Advances.push_back(advance * em / 1000);
  const TEmfTextLayout layout = LayoutText(dc, record, text, metrics);
  // The text block of a word is written with y downwards, as the page's
  // own space is. A turned text, and a logical space of the other
  // handedness (y upwards, as the metric mapping modes have it, where the
  // platform still draws text upright), get a frame of their own about
  // the reference point.
  const bool framed = layout.Angle != 0 || layout.YUp;
  // The background colour fills the record's rectangle under ETO_OPAQUE
  // and, in the opaque background mode, the character cells.
  const TMetafileRect& box = record.Rect;
  const bool opaqueBox = (record.Options & emf::ETO_OPAQUE) != 0 && box.Right > box.Left && box.Bottom > box.Top;
  const bool opaqueCells = dc.GetOpaqueText() && !layout.Runs.empty() && layout.Width != 0;
  if (opaqueBox || opaqueCells) WriteFillColor(dc.GetBkColor());
  if (opaqueBox)
    WriteFmt(" %d %d %d %d re f", {box.Left, box.Top, int64_t{box.Right} - box.Left, int64_t{box.Bottom} - box.Top});
  double x = 0, y = 0;
  if (framed) {
    const TEmfTextFrame f = TextFrame(layout);
    WriteFmt(" q %.5f %.5f %.5f %.5f %d %d cm",
             {f.A, f.B, f.C, f.D, int32_t(layout.OriginX), int32_t(layout.OriginY)});
  } else {
    x = layout.OriginX;
    y = layout.OriginY;
  }
  if (opaqueCells)
    WriteFmt(" %.3f %.3f %.3f %.3f re f", {x + layout.Left, y + layout.Top, layout.Width,
                                           double(GetTextMetrics(*font).Height)});
  for (const TEmfTextRun& run : layout.Runs)
    AddWordW(std::u16string_view(text).substr(run.First, run.Count), Hundredths(x + run.X),
             Hundredths(y + layout.Top));
  if (framed) Write(" Q");
}

}  // namespace folium

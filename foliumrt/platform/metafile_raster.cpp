// Rasterising a metafile: the records are played through TEmfContext exactly
// as the PDF translation plays them, and whatever the context reports (the
// path on the target, the pen, the brush, the fill mode) is painted with Cairo.
#include <folium/platform/metafile.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font_services.h>

#include "core/reverse_text.h"
#include "core/shared_library.h"
#include "platform/emf_context.h"
#include "platform/emf_text.h"
#include "platform/metafile_coverage.h"

namespace folium {

namespace {

// Cairo (and the pixman, X11 and GLib libraries it brings), loaded the first
// time a metafile is drawn as an image: most documents never need it, and a
// process that does not load it starts sooner and smaller.
struct TCairoLibrary {
  decltype(&cairo_close_path) ClosePath;
  decltype(&cairo_create) Create;
  decltype(&cairo_curve_to) CurveTo;
  decltype(&cairo_destroy) Destroy;
  decltype(&cairo_fill) Fill;
  decltype(&cairo_fill_preserve) FillPreserve;
  decltype(&cairo_font_extents) FontExtents;
  decltype(&cairo_font_face_destroy) FontFaceDestroy;
  decltype(&cairo_font_face_reference) FontFaceReference;
  decltype(&cairo_font_options_create) FontOptionsCreate;
  decltype(&cairo_font_options_destroy) FontOptionsDestroy;
  decltype(&cairo_font_options_set_hint_metrics) FontOptionsSetHintMetrics;
  decltype(&cairo_font_options_set_hint_style) FontOptionsSetHintStyle;
  decltype(&cairo_ft_font_face_create_for_ft_face) FtFontFaceCreateForFtFace;
  decltype(&cairo_get_source) GetSource;
  decltype(&cairo_get_target) GetTarget;
  decltype(&cairo_identity_matrix) IdentityMatrix;
  decltype(&cairo_image_surface_create) ImageSurfaceCreate;
  decltype(&cairo_image_surface_get_data) ImageSurfaceGetData;
  decltype(&cairo_image_surface_get_stride) ImageSurfaceGetStride;
  decltype(&cairo_line_to) LineTo;
  decltype(&cairo_matrix_init) MatrixInit;
  decltype(&cairo_matrix_invert) MatrixInvert;
  decltype(&cairo_move_to) MoveTo;
  decltype(&cairo_new_path) NewPath;
  decltype(&cairo_pattern_create_for_surface) PatternCreateForSurface;
  decltype(&cairo_pattern_destroy) PatternDestroy;
  decltype(&cairo_pattern_set_extend) PatternSetExtend;
  decltype(&cairo_pattern_set_filter) PatternSetFilter;
  decltype(&cairo_pattern_set_matrix) PatternSetMatrix;
  decltype(&cairo_rectangle) Rectangle;
  decltype(&cairo_restore) Restore;
  decltype(&cairo_save) Save;
  decltype(&cairo_scale) Scale;
  decltype(&cairo_set_dash) SetDash;
  decltype(&cairo_set_fill_rule) SetFillRule;
  decltype(&cairo_set_font_face) SetFontFace;
  decltype(&cairo_set_font_options) SetFontOptions;
  decltype(&cairo_set_font_size) SetFontSize;
  decltype(&cairo_set_line_cap) SetLineCap;
  decltype(&cairo_set_line_join) SetLineJoin;
  decltype(&cairo_set_line_width) SetLineWidth;
  decltype(&cairo_set_matrix) SetMatrix;
  decltype(&cairo_set_source) SetSource;
  decltype(&cairo_set_source_rgb) SetSourceRgb;
  decltype(&cairo_set_source_surface) SetSourceSurface;
  decltype(&cairo_show_text) ShowText;
  decltype(&cairo_status) Status;
  decltype(&cairo_stroke_preserve) StrokePreserve;
  decltype(&cairo_surface_destroy) SurfaceDestroy;
  decltype(&cairo_surface_flush) SurfaceFlush;
  decltype(&cairo_surface_mark_dirty) SurfaceMarkDirty;
  decltype(&cairo_surface_status) SurfaceStatus;
  decltype(&cairo_text_extents) TextExtents;
  decltype(&cairo_text_path) TextPath;
  decltype(&cairo_transform) Transform;
  decltype(&cairo_translate) Translate;
};

const TCairoLibrary& Cairo() {
  static const TCairoLibrary cairo = [] {
    const TSharedLibrary library(FOLIUM_CAIRO_LIBRARY, TErrorCode::kUnsupported);
    TCairoLibrary loaded{};
    const auto load = [&library](auto& function, const char* name) { library.Load(function, name); };
    load(loaded.ClosePath, "cairo_close_path");
    load(loaded.Create, "cairo_create");
    load(loaded.CurveTo, "cairo_curve_to");
    load(loaded.Destroy, "cairo_destroy");
    load(loaded.Fill, "cairo_fill");
    load(loaded.FillPreserve, "cairo_fill_preserve");
    load(loaded.FontExtents, "cairo_font_extents");
    load(loaded.FontFaceDestroy, "cairo_font_face_destroy");
    load(loaded.FontFaceReference, "cairo_font_face_reference");
    load(loaded.FontOptionsCreate, "cairo_font_options_create");
    load(loaded.FontOptionsDestroy, "cairo_font_options_destroy");
    load(loaded.FontOptionsSetHintMetrics, "cairo_font_options_set_hint_metrics");
    load(loaded.FontOptionsSetHintStyle, "cairo_font_options_set_hint_style");
    load(loaded.FtFontFaceCreateForFtFace, "cairo_ft_font_face_create_for_ft_face");
    load(loaded.GetSource, "cairo_get_source");
    load(loaded.GetTarget, "cairo_get_target");
    load(loaded.IdentityMatrix, "cairo_identity_matrix");
    load(loaded.ImageSurfaceCreate, "cairo_image_surface_create");
    load(loaded.ImageSurfaceGetData, "cairo_image_surface_get_data");
    load(loaded.ImageSurfaceGetStride, "cairo_image_surface_get_stride");
    load(loaded.LineTo, "cairo_line_to");
    load(loaded.MatrixInit, "cairo_matrix_init");
    load(loaded.MatrixInvert, "cairo_matrix_invert");
    load(loaded.MoveTo, "cairo_move_to");
    load(loaded.NewPath, "cairo_new_path");
    load(loaded.PatternCreateForSurface, "cairo_pattern_create_for_surface");
    load(loaded.PatternDestroy, "cairo_pattern_destroy");
    load(loaded.PatternSetExtend, "cairo_pattern_set_extend");
    load(loaded.PatternSetFilter, "cairo_pattern_set_filter");
    load(loaded.PatternSetMatrix, "cairo_pattern_set_matrix");
    load(loaded.Rectangle, "cairo_rectangle");
    load(loaded.Restore, "cairo_restore");
    load(loaded.Save, "cairo_save");
    load(loaded.Scale, "cairo_scale");
    load(loaded.SetDash, "cairo_set_dash");
    load(loaded.SetFillRule, "cairo_set_fill_rule");
    load(loaded.SetFontFace, "cairo_set_font_face");
    load(loaded.SetFontOptions, "cairo_set_font_options");
    load(loaded.SetFontSize, "cairo_set_font_size");
    load(loaded.SetLineCap, "cairo_set_line_cap");
    load(loaded.SetLineJoin, "cairo_set_line_join");
    load(loaded.SetLineWidth, "cairo_set_line_width");
    load(loaded.SetMatrix, "cairo_set_matrix");
    load(loaded.SetSource, "cairo_set_source");
    load(loaded.SetSourceRgb, "cairo_set_source_rgb");
    load(loaded.SetSourceSurface, "cairo_set_source_surface");
    load(loaded.ShowText, "cairo_show_text");
    load(loaded.Status, "cairo_status");
    load(loaded.StrokePreserve, "cairo_stroke_preserve");
    load(loaded.SurfaceDestroy, "cairo_surface_destroy");
    load(loaded.SurfaceFlush, "cairo_surface_flush");
    load(loaded.SurfaceMarkDirty, "cairo_surface_mark_dirty");
    load(loaded.SurfaceStatus, "cairo_surface_status");
    load(loaded.TextExtents, "cairo_text_extents");
    load(loaded.TextPath, "cairo_text_path");
    load(loaded.Transform, "cairo_transform");
    load(loaded.Translate, "cairo_translate");
    return loaded;
  }();
  return cairo;
}

struct TCairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const noexcept { Cairo().SurfaceDestroy(s); }
};
struct TCairoDeleter {
  void operator()(cairo_t* c) const noexcept { Cairo().Destroy(c); }
};
using TCairoSurface = std::unique_ptr<cairo_surface_t, TCairoSurfaceDeleter>;
using TCairo = std::unique_ptr<cairo_t, TCairoDeleter>;

// Paths reaching this far out are not drawn: Cairo's fixed-point coordinates
// end near 2^23, and a dashed stroke that long would take minutes.
constexpr double kMaxCoordinate = 1e6;
constexpr uint32_t kRopPatCopy = 0xF00021;
// Dashes are drawn one by one: a path that would need more of them is drawn solid.
constexpr double kMaxDashes = 1e5;
// Wider strokes are drawn this wide (target units): the pen shape Cairo builds
// grows with the width, and no raster is wider anyway.
constexpr double kMaxStrokeWidth = 65536;
// Bitmaps with more source pixels than this are not drawn.
constexpr int64_t kMaxBlitPixels = int64_t{1} << 24;
// Texts longer than this, and fonts larger (logical units), are no drawing anyone made.
constexpr size_t kMaxTextUnits = size_t{1} << 16;
constexpr double kMaxFontHeight = 65536;
// Glyphs larger than this many target units are filled as outlines, not cached as images.
constexpr double kMaxCachedGlyph = 256;
// Larger text (target units) is not drawn: FreeType cannot scale a face further.
constexpr double kMaxFaceSize = 16384;

// The FreeType library Cairo's faces come from: one for the process, as
// the faces are kept open for it.
std::mutex gFreeTypeLock;
FT_Library FreeType() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

struct TFontFaceDeleter {
  void operator()(cairo_font_face_t* f) const noexcept { Cairo().FontFaceDestroy(f); }
};
using TCairoFontFace = std::unique_ptr<cairo_font_face_t, TFontFaceDeleter>;

// The face a font description names, found the way the font services find
// it (fontconfig, metric-compatible aliases), as a Cairo font face; null
// when none can be opened.
TCairoFontFace OpenFace(const TEmfLogFont& font) {
  TEmfLogFont wanted = font;
  wanted.Height = -100;
  wanted.Width = 0;
  std::string file;
  int32_t index = 0;
  try {
    const std::unique_ptr<TFontHandle> handle = TFontHandle::Create(wanted);
    file = handle->FileName();
    index = handle->FaceIndex();
  } catch (const EFolium&) {
    return nullptr;
  }
  // Faces stay open for the process, one per font file and index: Cairo
  // keeps its scaled fonts with them, and there are only so many fonts.
  static std::map<std::pair<std::string, int32_t>, cairo_font_face_t*> faces;
  const std::lock_guard<std::mutex> lock(gFreeTypeLock);
  auto& slot = faces[{file, index}];
  if (slot == nullptr) {
    FT_Face face = nullptr;
    if (FreeType() == nullptr || FT_New_Face(FreeType(), file.c_str(), index, &face) != 0) return nullptr;
    slot = Cairo().FtFontFaceCreateForFtFace(face, 0);
  }
  return TCairoFontFace(Cairo().FontFaceReference(slot));
}

enum class TShape { None, Open, Closed };

TShape ShapeOf(uint32_t type) {
  switch (type) {
    case EMR_POLYGON: case EMR_POLYPOLYGON: case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT:
    case EMR_CHORD: case EMR_PIE: case EMR_POLYGON16: case EMR_POLYPOLYGON16:
      return TShape::Closed;
    case EMR_POLYBEZIER: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO: case EMR_POLYPOLYLINE:
    case EMR_ANGLEARC: case EMR_ARC: case EMR_LINETO: case EMR_ARCTO: case EMR_POLYDRAW: case EMR_POLYBEZIER16:
    case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: case EMR_POLYPOLYLINE16:
    case EMR_POLYDRAW16:
      return TShape::Open;
    default:
      return TShape::None;
  }
}

void SetColor(cairo_t* cr, TColor color) {
  Cairo().SetSourceRgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

cairo_matrix_t MatrixOf(const TXForm& x) {
  cairo_matrix_t m;
  Cairo().MatrixInit(&m, x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
  return m;
}

bool Invertible(const TXForm& x) {
  const double det = double(x.eM11) * x.eM22 - double(x.eM12) * x.eM21;
  return std::isfinite(det) && det != 0;
}

struct TCairoPatternDeleter {
  void operator()(cairo_pattern_t* p) const noexcept { Cairo().PatternDestroy(p); }
};
using TCairoPattern = std::unique_ptr<cairo_pattern_t, TCairoPatternDeleter>;

// Makes the brush the source: its pattern tiled on the target for hatched and
// monochrome pattern brushes, its colour otherwise. The user space must be the
// target's (identity matrix) when this is called.
void SetBrushSource(cairo_t* cr, const TEmfContext& dc, const TEmfBrush& brush) {
  TEmfBrushPattern p;
  if (!dc.GetBrushPattern(brush, p)) {
    SetColor(cr, dc.GetFillColor(brush));
    return;
  }
  const TCairoSurface cells(Cairo().ImageSurfaceCreate(CAIRO_FORMAT_ARGB32, p.Width, p.Height));
  cairo_matrix_t cell = MatrixOf(p.Cell);
  if (Cairo().SurfaceStatus(cells.get()) != CAIRO_STATUS_SUCCESS || Cairo().MatrixInvert(&cell) != CAIRO_STATUS_SUCCESS) {
    SetColor(cr, dc.GetFillColor(brush));
    return;
  }
  auto argb = [](TColor c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  };
  const uint32_t fore = argb(p.Foreground), back = p.Transparent ? 0 : argb(p.Background);
  Cairo().SurfaceFlush(cells.get());
  unsigned char* data = Cairo().ImageSurfaceGetData(cells.get());
  const int stride = Cairo().ImageSurfaceGetStride(cells.get());
  for (int32_t y = 0; y < p.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < p.Width; ++x) row[x] = p.Ink[size_t(y) * size_t(p.Width) + size_t(x)] ? fore : back;
  }
  Cairo().SurfaceMarkDirty(cells.get());
  const TCairoPattern pattern(Cairo().PatternCreateForSurface(cells.get()));
  Cairo().PatternSetExtend(pattern.get(), CAIRO_EXTEND_REPEAT);
  Cairo().PatternSetFilter(pattern.get(), CAIRO_FILTER_NEAREST);
  Cairo().PatternSetMatrix(pattern.get(), &cell);  // target to cells
  Cairo().SetSource(cr, pattern.get());
}

class TRasteriser {
 public:
  explicit TRasteriser(cairo_t* cr) : FCr(cr) {}

  bool Record(TEmfContext& dc, const TEmfRecord& record) {
    // A damaged record costs that record only: the reader has stayed in bounds.
    const bool inBracket = dc.InPathBracket();
    try {
      Play(dc, record);
    } catch (const EFormatError&) {
      // Records fail while being read, before any drawing state is saved.
      if (!inBracket && dc.InPathBracket()) dc.AbortPath();
      Cairo().NewPath(FCr);
    }
    return true;
  }

 private:
  void Play(TEmfContext& dc, const TEmfRecord& record) {
    if (dc.InPathBracket()) {
      dc.PlayRecord(record);
      return;
    }
    const TShape shape = ShapeOf(record.Type);
    if (shape != TShape::None) {
      dc.BeginPath();
      dc.PlayRecord(record);
      dc.EndPath();
      Paint(dc, shape == TShape::Closed, true);
      return;
    }
    switch (record.Type) {
      case EMR_FILLPATH: Paint(dc, true, false); break;
      case EMR_STROKEPATH: Paint(dc, false, true); break;
      case EMR_STROKEANDFILLPATH: Paint(dc, true, true); break;
      case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: Blit(dc, record); break;
      case EMR_EXTTEXTOUTW: case EMR_EXTTEXTOUTA: Text(dc, record); break;
      default: break;
    }
    dc.PlayRecord(record);
  }

  // Text in the font the record's font names, found by fontconfig as the
  // PDF translation finds it, laid out as the translation lays it out.
  void Text(TEmfContext& dc, const TEmfRecord& record) {
    emf::TExtTextOut t = emf::ExtTextOut(record);
    if (std::max(t.Text.size(), t.Ansi.size()) > kMaxTextUnits) return;
    // Cairo takes UTF-8 and refuses (for good) what is not: a surrogate
    // without its partner becomes the replacement character.
    std::u16string text = RecordText(dc, t);
    for (size_t i = 0; i < text.size(); ++i) {
      const bool high = text[i] >= 0xD800 && text[i] < 0xDC00, low = text[i] >= 0xDC00 && text[i] < 0xE000;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
      else if (high || low) text[i] = 0xFFFD;
    }
    const TXForm xf = dc.GetWorldTransform();
    // ETO_OPAQUE fills the record's rectangle in the background colour, text or not.
    const TMetafileRect& box = t.Rect;
    if ((t.Options & emf::ETO_OPAQUE) != 0 && box.Right > box.Left && box.Bottom > box.Top &&
        std::max({std::abs(double(box.Left)), std::abs(double(box.Right)), std::abs(double(box.Top)),
                  std::abs(double(box.Bottom))}) <= kMaxCoordinate) {
      Cairo().Save(FCr);
      if (AreaTransform(dc)) {
        SetColor(FCr, dc.GetBkColor());
        Cairo().Rectangle(FCr, box.Left, box.Top, double(box.Right) - box.Left, double(box.Bottom) - box.Top);
        Cairo().Fill(FCr);
      }
      Cairo().Restore(FCr);
    }
    if (text.empty() || !Invertible(xf)) return;
    const TEmfLogFont& font = dc.GetCurrentFont();
    // Everything that could put the context into an error state (which no
    // restore leaves again) is checked first: a transform Cairo can invert,
    // and an em neither vanishing nor huge on the target.
    cairo_matrix_t m = MatrixOf(xf);
    cairo_matrix_t inverse = m;
    if (Cairo().MatrixInvert(&inverse) != CAIRO_STATUS_SUCCESS) return;
    const double stretch = std::sqrt(std::abs(double(xf.eM11) * xf.eM22 - double(xf.eM12) * xf.eM21));
    const auto key = std::make_tuple(font.FaceName, font.Weight >= 600, font.Italic == 1);
    auto found = FFaces.find(key);
    if (found == FFaces.end()) found = FFaces.emplace(key, OpenFace(font)).first;
    if (!found->second) return;
    // A context of its own: a face FreeType cannot scale puts it into an
    // error state, which must not stop the drawing of the records after it.
    const TCairo own(Cairo().Create(Cairo().GetTarget(FCr)));
    cairo_t* cr = own.get();
    Cairo().IdentityMatrix(cr);
    Cairo().SetFontFace(cr, found->second.get());
    cairo_font_options_t* options = Cairo().FontOptionsCreate();
    Cairo().FontOptionsSetHintStyle(options, CAIRO_HINT_STYLE_NONE);
    Cairo().FontOptionsSetHintMetrics(options, CAIRO_HINT_METRICS_OFF);
    Cairo().SetFontOptions(cr, options);
    Cairo().FontOptionsDestroy(options);
    // A negative height is the em, a positive one the character cell.
    double em = std::min(std::abs(double(font.Height)), kMaxFontHeight);
    if (font.Height == 0) em = 12;
    cairo_font_extents_t fe;
    if (font.Height > 0) {
      Cairo().SetFontSize(cr, 100);
      Cairo().FontExtents(cr, &fe);
      if (fe.ascent + fe.descent > 0) em = em * 100 / (fe.ascent + fe.descent);
    }
    // FreeType scales each axis on its own: both must be within its range.
    const double onTarget = em * stretch;
    const double alongX = em * std::hypot(m.xx, m.yx), alongY = em * std::hypot(m.xy, m.yy);
    if (!(alongX >= 0.5 && alongY >= 0.5 && alongX <= kMaxFaceSize && alongY <= kMaxFaceSize) ||
        Cairo().Status(cr) != CAIRO_STATUS_SUCCESS)
      return;
    Cairo().SetMatrix(cr, &m);
    Cairo().SetFontSize(cr, em);
    Cairo().FontExtents(cr, &fe);
    TEmfTextMetrics metrics;
    metrics.Ascent = fe.ascent;
    metrics.Height = fe.ascent + fe.descent;
    metrics.Advance = [&](char32_t c) {
      std::u16string units;
      if (c > 0xFFFF) {
        units = {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
      } else {
        units = {char16_t(c)};
      }
      const std::string one = WideToUtf8(units);
      cairo_text_extents_t te;
      Cairo().TextExtents(cr, one.c_str(), &te);
      return te.x_advance;
    };
    const TEmfTextLayout layout = LayoutText(dc, t, text, metrics);
    const TEmfTextFrame f = TextFrame(layout);
    cairo_matrix_t frame;
    Cairo().MatrixInit(&frame, f.A, f.B, f.C, f.D, f.E, f.F);
    Cairo().Transform(cr, &frame);
    // The size of an em on the target decides between glyph images and outlines.
    const bool inRange = std::abs(layout.OriginX * xf.eM11 + layout.OriginY * xf.eM21 + xf.eDx) <= kMaxCoordinate &&
                         std::abs(layout.OriginX * xf.eM12 + layout.OriginY * xf.eM22 + xf.eDy) <= kMaxCoordinate &&
                         std::abs(layout.Width * stretch) <= kMaxCoordinate;
    if (inRange && Cairo().Status(cr) == CAIRO_STATUS_SUCCESS) {
      // The opaque background mode fills the character cells first.
      if (dc.GetOpaqueText() && !layout.Runs.empty() && layout.Width != 0) {
        SetColor(cr, dc.GetBkColor());
        Cairo().Rectangle(cr, layout.Left, layout.Top, layout.Width, fe.ascent + fe.descent);
        Cairo().Fill(cr);
      }
      SetColor(cr, dc.GetTextColor());
      for (const TEmfTextRun& run : layout.Runs) {
        std::u16string piece = text.substr(run.First, run.Count);
        if (run.RightToLeft) {
          // Drawn as it stands on the page, its first character rightmost
          // (pairs kept in order).
          ReverseCharacters(piece);
        }
        const std::string utf8 = WideToUtf8(piece);
        Cairo().MoveTo(cr, run.X, layout.Top + fe.ascent);
        if (onTarget <= kMaxCachedGlyph) {
          Cairo().ShowText(cr, utf8.c_str());
        } else {
          Cairo().TextPath(cr, utf8.c_str());
          Cairo().Fill(cr);
        }
      }
    }
  }


  bool BuildPath(const std::vector<TTargetPoint>& path) {
    for (const TTargetPoint& p : path)
      if (!(std::abs(p.X) <= kMaxCoordinate && std::abs(p.Y) <= kMaxCoordinate)) return false;
    Cairo().NewPath(FCr);
    for (size_t i = 0; i < path.size(); ++i) {
      const TTargetPoint& p = path[i];
      uint8_t last = p.Type;
      switch (p.Type & ~PT_CLOSEFIGURE) {
        case PT_MOVETO: Cairo().MoveTo(FCr, p.X, p.Y); break;
        case PT_LINETO: Cairo().LineTo(FCr, p.X, p.Y); break;
        case PT_BEZIERTO:
          if (i + 2 >= path.size()) return true;
          Cairo().CurveTo(FCr, p.X, p.Y, path[i + 1].X, path[i + 1].Y, path[i + 2].X, path[i + 2].Y);
          last = path[i + 2].Type;
          i += 2;
          break;
        default: break;
      }
      if (last & PT_CLOSEFIGURE) Cairo().ClosePath(FCr);
    }
    return true;
  }

  void Paint(const TEmfContext& dc, bool fill, bool stroke) {
    const std::vector<TTargetPoint> path = dc.GetTargetPath();
    if (path.empty() || !BuildPath(path)) return;
    // Length of the path's polygon (control points included): a bound on the curve's length.
    FPathLength = 0;
    for (size_t i = 1; i < path.size(); ++i) FPathLength += std::hypot(path[i].X - path[i - 1].X, path[i].Y - path[i - 1].Y);
    TEmfBrush brush;
    if (fill && dc.GetCurrentBrush(brush) && brush.Style != BS_NULL) {
      SetBrushSource(FCr, dc, brush);
      Cairo().SetFillRule(FCr, dc.GetPolyFillMode() == ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      Cairo().FillPreserve(FCr);
    }
    TEmfPen pen;
    if (stroke && dc.GetCurrentPen(pen) && (pen.Style & 0xF) != PS_NULL) Stroke(dc, pen);
    Cairo().NewPath(FCr);
  }

  void Stroke(const TEmfContext& dc, const TEmfPen& pen) {
    Cairo().Save(FCr);
    const TXForm xf = dc.GetWorldTransform();
    double width = 1;
    if (pen.Width > 0 && Invertible(xf)) {
      // A geometric width is in logical units: stroke under the logical transform.
      cairo_matrix_t m = MatrixOf(xf);
      m.x0 = m.y0 = 0;
      Cairo().SetMatrix(FCr, &m);
      width = pen.Width;
      // The largest stretch of the transform bounds the width on the target.
      const double stretch = std::sqrt(m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy);
      if (width * stretch > kMaxStrokeWidth) width = kMaxStrokeWidth / stretch;
    } else {
      Cairo().IdentityMatrix(FCr);
    }
    Cairo().SetLineWidth(FCr, width);
    const uint32_t cap = pen.Style & 0xF00, join = pen.Style & 0xF000;
    Cairo().SetLineCap(FCr, cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                            : cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                                                    : CAIRO_LINE_CAP_ROUND);
    Cairo().SetLineJoin(FCr, join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                             : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                     : CAIRO_LINE_JOIN_ROUND);
    std::vector<double> dashes = PenDashes(pen);
    double period = 0;
    for (double d : dashes) period += d;
    // The dash period on the target, roughly: the logical period times the scale.
    const double scale = pen.Width > 0 ? std::sqrt(std::abs(double(xf.eM11) * xf.eM22 - double(xf.eM12) * xf.eM21)) : 1;
    if (period * scale <= 0 || FPathLength / (period * scale) > kMaxDashes) dashes.clear();
    if (!dashes.empty()) Cairo().SetDash(FCr, dashes.data(), int(dashes.size()), 0);
    SetColor(FCr, pen.Color);
    Cairo().StrokePreserve(FCr);
    Cairo().Restore(FCr);
  }

  // Areas (bitmaps, pattern fills) cover whole logical units, so they sit half
  // a unit before the unit centres that lines and shapes address.
  bool AreaTransform(const TEmfContext& dc) {
    const TXForm xf = dc.GetWorldTransform();
    if (!Invertible(xf)) return false;
    Cairo().IdentityMatrix(FCr);
    Cairo().Translate(FCr, -0.5, -0.5);
    cairo_matrix_t m = MatrixOf(xf);
    Cairo().Transform(FCr, &m);
    return true;
  }

  void Blit(const TEmfContext& dc, const TEmfRecord& record) {
    int32_t x = 0, y = 0, cx = 0, cy = 0, srcCx = 0, srcCy = 0;
    if (record.Type == EMR_STRETCHDIBITS) {
      const emf::TStretchDiBits s = emf::StretchDiBits(record);
      x = s.XDest; y = s.YDest; cx = s.CxDest; cy = s.CyDest; srcCx = s.CxSrc; srcCy = s.CySrc;
    } else {
      const emf::TBitBlt b = emf::BitBlt(record);
      x = b.XDest; y = b.YDest; cx = b.CxDest; cy = b.CyDest; srcCx = b.CxSrc; srcCy = b.CySrc;
      if (b.Dib.Info.empty()) {
        // No source: only the pattern copy paints, with the brush.
        TEmfBrush brush;
        if (b.Rop != kRopPatCopy || !dc.GetCurrentBrush(brush) || brush.Style == BS_NULL) return;
        if (std::abs(double(x)) + std::abs(double(cx)) > kMaxCoordinate ||
            std::abs(double(y)) + std::abs(double(cy)) > kMaxCoordinate)
          return;
        Cairo().Save(FCr);
        Cairo().IdentityMatrix(FCr);
        SetBrushSource(FCr, dc, brush);
        if (AreaTransform(dc)) {
          Cairo().Rectangle(FCr, x, y, cx, cy);
          Cairo().Fill(FCr);
        }
        Cairo().Restore(FCr);
        return;
      }
    }
    if (cx == 0 || cy == 0 || srcCx <= 0 || srcCy <= 0 || int64_t{srcCx} * srcCy > kMaxBlitPixels) return;
    if (std::abs(double(x)) + std::abs(double(cx)) > kMaxCoordinate ||
        std::abs(double(y)) + std::abs(double(cy)) > kMaxCoordinate)
      return;
    TBitmap raster;
    TEmfContext::RecordBitmap(record, raster);
    if (raster.Empty()) return;
    const int32_t w = raster.GetWidth(), h = raster.GetHeight();
    TCairoSurface image(Cairo().ImageSurfaceCreate(CAIRO_FORMAT_RGB24, w, h));
    if (Cairo().SurfaceStatus(image.get()) != CAIRO_STATUS_SUCCESS) return;
    unsigned char* data = Cairo().ImageSurfaceGetData(image.get());
    const int stride = Cairo().ImageSurfaceGetStride(image.get());
    for (int32_t row = 0; row < h; ++row) {
      const uint8_t* from = raster.ScanLine(row);
      auto* to = reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
      for (int32_t col = 0; col < w; ++col)
        to[col] = uint32_t(from[col * 3]) | (uint32_t(from[col * 3 + 1]) << 8) | (uint32_t(from[col * 3 + 2]) << 16);
    }
    Cairo().SurfaceMarkDirty(image.get());
    Cairo().Save(FCr);
    if (AreaTransform(dc)) {
      Cairo().Translate(FCr, x, y);
      Cairo().Scale(FCr, double(cx) / w, double(cy) / h);
      Cairo().SetSourceSurface(FCr, image.get(), 0, 0);
      Cairo().PatternSetFilter(Cairo().GetSource(FCr), CAIRO_FILTER_NEAREST);
      Cairo().Rectangle(FCr, 0, 0, w, h);
      Cairo().Fill(FCr);
    }
    Cairo().Restore(FCr);
  }

  cairo_t* FCr;
  double FPathLength = 0;
  std::map<std::tuple<std::u16string, bool, bool>, TCairoFontFace> FFaces;  // by name, bold, italic
};

}  // namespace

void TMetafile::Draw(TBitmap& target) const { Paint(target, GetWidth(), GetHeight()); }

void TMetafile::Paint(TBitmap& target, int32_t width, int32_t height) const {
  if (Empty() || target.Empty() || width <= 0 || height <= 0) return;
  const int32_t tw = target.GetWidth(), th = target.GetHeight();
  TCairoSurface surface(Cairo().ImageSurfaceCreate(CAIRO_FORMAT_RGB24, tw, th));
  if (Cairo().SurfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) throw EFolium(TErrorCode::kSystem, "Out of memory");
  unsigned char* data = Cairo().ImageSurfaceGetData(surface.get());
  const int stride = Cairo().ImageSurfaceGetStride(surface.get());
  // Start from the target's pixels, so what the picture leaves alone stays.
  for (int32_t row = 0; row < th; ++row) {
    const uint8_t* from = target.ScanLine(row);
    auto* to = reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
    for (int32_t x = 0; x < tw; ++x)
      to[x] = uint32_t(from[x * 3]) | (uint32_t(from[x * 3 + 1]) << 8) | (uint32_t(from[x * 3 + 2]) << 16);
  }
  Cairo().SurfaceMarkDirty(surface.get());
  {
    TCairo cr(Cairo().Create(surface.get()));
    TRasteriser rasteriser(cr.get());
    TEmfContext dc;
    EnumMetafile(*this, dc, TMetafileRect{0, 0, width, height},
                 [&](TEmfContext& context, const TEmfRecord& record) { return rasteriser.Record(context, record); });
  }
  Cairo().SurfaceFlush(surface.get());
  for (int32_t row = 0; row < th; ++row) {
    uint8_t* to = target.ScanLine(row);
    const auto* from = reinterpret_cast<const uint32_t*>(data + size_t(row) * size_t(stride));
    for (int32_t x = 0; x < tw; ++x) {
      to[x * 3] = uint8_t(from[x] & 0xFF);
      to[x * 3 + 1] = uint8_t((from[x] >> 8) & 0xFF);
      to[x * 3 + 2] = uint8_t((from[x] >> 16) & 0xFF);
    }
  }
}

}  // namespace folium

namespace folium {

namespace {

// A metafile seen as a raster of a chosen size: what an image object is made from.
class TMetafileRaster : public TGraphic {
 public:
  TMetafileRaster(const TMetafile& metafile, int32_t width, int32_t height)
      : FMetafile(&metafile), FWidth(width), FHeight(height) {}
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  bool Empty() const override { return FMetafile->Empty(); }
  void Draw(TBitmap& target) const override { FMetafile->Paint(target, FWidth, FHeight); }
  // What the records leave unpainted is transparent, as in the metafile itself.
  bool DrawTransparent(TBitmap& target, std::vector<uint8_t>& alpha) const override {
    if (Empty()) return false;
    return DrawWithCoverage(target, alpha, [this](TBitmap& bitmap) { Draw(bitmap); });
  }
  void LoadFromBytes(std::string_view) override {
    throw EFolium(TErrorCode::kUnsupported, "A metafile's raster cannot be loaded");
  }
  void SaveToStream(TStream& stream) const override { FMetafile->SaveToStream(stream); }
  std::unique_ptr<TGraphic> Clone() const override {
    return std::make_unique<TMetafileRaster>(*FMetafile, FWidth, FHeight);
  }

 private:
  const TMetafile* FMetafile;
  int32_t FWidth, FHeight;
};

}  // namespace

const TGraphic& TMetafile::RasterFor(int32_t width, int32_t height) const {
  // About 200 pixels per inch of the placed size, at most kMaxRasterSide on a side.
  const double w = std::max(1.0, std::abs(double(width)) * kRasterDpi / 72);
  const double h = std::max(1.0, std::abs(double(height)) * kRasterDpi / 72);
  const double shrink = std::min(1.0, kMaxRasterSide / std::max(w, h));
  const int32_t pw = std::max(1, int32_t(std::lround(w * shrink)));
  const int32_t ph = std::max(1, int32_t(std::lround(h * shrink)));
  for (const auto& view : FRasters)
    if (view->GetWidth() == pw && view->GetHeight() == ph) return *view;
  FRasters.push_back(std::make_unique<TMetafileRaster>(*this, pw, ph));
  return *FRasters.back();
}

}  // namespace folium

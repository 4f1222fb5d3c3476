#include <folium/pdf/page.h>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/image.h>
#include <folium/platform/color.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>

namespace folium {
namespace {

// Half of the circle constant applied to the full width and height.
constexpr long double kArc = 0.2761423749154L;

long double Component(int32_t color, int shift) { return ((color >> shift) & 0xFF) / 255.0L; }

}  // namespace

TPdfPage::TPdfPage(TCreateKey key, TPoint PageSize) : TPdfStream(key), FPageSize(PageSize) {
  // Origin at the top-left corner with y growing downwards; projecting square line caps.
  WriteFmt("1 0 0 -1 0 %d cm 2 J", {PageSize.y});
}

TPdfPage::~TPdfPage() = default;

void TPdfPage::AddWordW(std::u16string_view Word, int32_t x, int32_t y) {
  auto word = std::make_unique<TPdfWord>();
  TFontManager& fonts = FontManager();
  word->FWord = Word;
  word->Font = fonts.CurrentFont();
  word->x = x;
  word->y = y;
  word->Height = GetContext()->GetCurFontHeight();
  word->Width = fonts.StringWidthW(Word);
  word->Color = GetContext()->GetCurTextColor();
  word->FBaseLineShift = GetContext()->GetCurFontBaseLine();
  word->StreamPos = Size();
  FWords.push_back(std::move(word));
}

void TPdfPage::AddWord(std::string_view Word, int32_t x, int32_t y) { AddWordW(AnsiToWide(Word), x, y); }

void TPdfPage::WriteFillColor(int32_t color) {
  const int32_t rgb = ColorToRGB(color);
  if (rgb == FCurFillColor) return;
  FCurFillColor = rgb;
  WriteFmt(" %1.3f %1.3f %1.3f rg", {Component(rgb, 0), Component(rgb, 8), Component(rgb, 16)});
}

void TPdfPage::WriteStrokeColor(int32_t color) {
  const int32_t rgb = ColorToRGB(color);
  if (rgb == FCurStrokeColor) return;
  FCurStrokeColor = rgb;
  WriteFmt(" %1.3f %1.3f %1.3f RG", {Component(rgb, 0), Component(rgb, 8), Component(rgb, 16)});
}

void TPdfPage::WriteStrokeWidth(int32_t width) { WriteFmt(" %d w", {width}); }

void TPdfPage::WriteLine(int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteFmt(" %d %d m %d %d l S", {left, top, left + width, top + height});
}

void TPdfPage::WriteRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteFmt(" %d %d %d %d re S", {left, top, width, height});
}

void TPdfPage::WriteFillRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteFmt(" %d %d %d %d re f", {left, top, width, height});
}

void TPdfPage::WriteArc(int32_t left, int32_t top, int32_t width, int32_t height) {
  const long double xc = left + width / 2.0L;
  const long double yc = top + height / 2.0L;
  const long double kx = width * kArc;
  const long double ky = height * kArc;
  const int32_t right = left + width;
  const int32_t bottom = top + height;
  WriteFmt(" %d %.3f m", {left, yc});
  WriteFmt(" %d %.3f %.3f %d %.3f %d c", {left, yc - ky, xc - kx, top, xc, top});
  WriteFmt(" %.3f %d %d %.3f %d %.3f c", {xc + kx, top, right, yc - ky, right, yc});
  WriteFmt(" %d %.3f %.3f %d %.3f %d c", {right, yc + ky, xc + kx, bottom, xc, bottom});
  WriteFmt(" %.3f %d %d %.3f %d %.3f c", {xc - kx, bottom, left, yc + ky, left, yc});
}

void TPdfPage::WriteImage(int32_t left, int32_t top, int32_t width, int32_t height, const TGraphic* graphic,
                          bool raster) {
  TPdfArray* images = GetContext()->GetXObjects();
  // The number of the image object made from a picture, 0 for none yet.
  auto imageOf = [images](const TGraphic& picture) {
    for (int32_t i = 0; i < images->Count(); ++i) {
      const auto* image = dynamic_cast<const TPdfImage*>(images->GetItems(i));
      if (image != nullptr && image->GetGraphicSerial() == picture.GetSerial()) return i + 1;
    }
    return 0;
  };
  int32_t n = imageOf(*graphic);
  if (n == 0) {
    const auto* jpeg = dynamic_cast<const TJPEGImage*>(graphic);
    if (jpeg != nullptr && !raster) {
      TPdfJpeg::Create(*jpeg);
    } else if (const auto* emf = dynamic_cast<const TMetafile*>(graphic); emf != nullptr && !raster) {
      // Metafiles are drawn as vector graphics, never as image objects.
      WriteMetaFile(left, top, width, height, *emf);
      return;
    } else if (emf != nullptr) {
      // A metafile's raster has the resolution of its placement, not its natural size.
      const TGraphic& view = emf->RasterFor(width, height);
      n = imageOf(view);
      if (n == 0) TPdfBitmap::Create(view);
    } else {
      TPdfBitmap::Create(*graphic);
    }
    if (n == 0) n = images->Count();
  }
  // Maps the image's unit square onto the rectangle, first row at the top.
  WriteFmt(" q %d 0 0 %d %d %d cm /X%d Do Q", {width, -height, left, top + height, n});
}

void TPdfPage::SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  WriteFmt(" q %d %d %d %d re W n", {x, y, width, height});
}

void TPdfPage::RemoveClip() {
  Write(" Q");
  // The restored state has the colours of before the clip, whatever they were.
  FCurFillColor = -1;
  FCurStrokeColor = -1;
}

}  // namespace folium

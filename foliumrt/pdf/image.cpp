/*
 * Turns graphics into PDF image XObjects. The base constructor fills in the common dictionary
 * entries; a JPEG then passes its compressed data through unchanged, while other graphics are
 * drawn to a bitmap and written as raw RGB samples. Each Create builds the object first, then
 * calls Enlist to register and name it.
 */
#include "pdf/image.h"

#include <string_view>
#include <vector>

#include <folium/pdf/context.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/graphic.h>
#include <folium/platform/jpeg_image.h>

#include "core/number_text.h"

namespace folium {

TPdfImage::TPdfImage(TCreateKey key, const TGraphic& image)
    : TPdfImage(key, image, image.GetWidth(), image.GetHeight()) {}

// Keeps a pointer to the graphic, not a copy, along with the serial it had at this moment.
TPdfImage::TPdfImage(TCreateKey key, const TGraphic& image, int32_t width, int32_t height)
    : TPdfStream(key), FGraphic(&image), FGraphicSerial(image.GetSerial()) {
  Add({"Type", "XObject", "Subtype", "Image", "Width", width, "Height", height, "ColorSpace", "DeviceRGB",
       "BitsPerComponent", 8});
}

void TPdfImage::Enlist() {
  TPdfArray* images = GetContext()->GetXObjects();
  images->Add(this);
  // Counted after the add, so the first entry in the list is named X1.
  Add("Name", GetContext()->NewName("X" + IntToAnsiStr(images->Count())));
}

// The frame as stored: the page turns it upright.
TPdfJpeg::TPdfJpeg(TCreateKey key, const TJPEGImage& image)
    : TPdfImage(key, image, image.GetFrameWidth(), image.GetFrameHeight()) {
  // A grey or CMYK JPEG declared RGB would render wrongly: the colour space
  // follows the frame's component count.
  if (image.GetComponents() == 1) Add("ColorSpace", GetContext()->NewName("DeviceGray"));
  // With any other count the DeviceRGB set by the base constructor stands.
  if (image.GetComponents() == 4) Add("ColorSpace", GetContext()->NewName("DeviceCMYK"));
  Write(image.Data());
}

TPdfJpeg* TPdfJpeg::Create(TPdfContext& context, const TJPEGImage& image) {
  TPdfJpeg* obj = New<TPdfJpeg>(context, image);
  obj->Enlist();
  // Adobe's CMYK JPEGs store inverted samples.
  if (image.IsInvertedCmyk()) obj->Add("Decode", context.NewArray({1, 0, 1, 0, 1, 0, 1, 0}));
  // The written bytes are already JPEG-compressed, so the reader must be told to decode them.
  obj->Add("Filter", context.NewName("DCTDecode"));
  return obj;
}

TPdfBitmap::TPdfBitmap(TCreateKey key, const TGraphic& image) : TPdfImage(key, image) {
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  TBitmap raster(width, height);
  std::vector<uint8_t> alpha;
  // The raster is used whatever the result; only the soft mask depends on it. The mask has the
  // image's own size, with one grey byte per pixel.
  if (image.DrawTransparent(raster, alpha)) {
    TPdfStream* mask = GetContext()->NewStream({"Type", "XObject", "Subtype", "Image", "Width", width, "Height",
                                                height, "ColorSpace", "DeviceGray", "BitsPerComponent", 8});
    mask->Write(std::string_view(reinterpret_cast<const char*>(alpha.data()), alpha.size()));
    Add("SMask", mask);
  }
  std::string& data = Data();
  // Three bytes per pixel, widened before multiplying: 30000 by 30000 pixels would overflow 32-bit
  // arithmetic.
  data.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int32_t row = 0; row < height; ++row) {
    // Fetching the pointer anew for each row avoids assuming that rows are contiguous in memory.
    const uint8_t* bgr = raster.ScanLine(row);
    for (int32_t x = 0; x < width; ++x, bgr += 3) {
      // Scan lines hold blue, green, red, but DeviceRGB expects red first: bytes 10, 20, 30 are
      // written as 30, 20, 10.
      data += static_cast<char>(bgr[2]);
      data += static_cast<char>(bgr[1]);
      data += static_cast<char>(bgr[0]);
    }
  }
}

TPdfBitmap* TPdfBitmap::Create(TPdfContext& context, const TGraphic& image) {
  TPdfBitmap* obj = New<TPdfBitmap>(context, image);
  obj->Enlist();
  return obj;
}

}  // namespace folium

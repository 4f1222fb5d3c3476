#include <folium/platform/metafile.h>

#include <algorithm>

#include <folium/core/exception.h>
#include <folium/platform/stream.h>

#include "platform/emf.h"

namespace folium {

namespace {

int32_t Extent(int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high} - low + 1, 0, kMaxPictureSide));
}

// Records that draw in the format's own (GDI) terms.
bool Draws(uint32_t type) {
  return (type >= EMR_POLYBEZIER && type <= EMR_POLYPOLYGON) || (type >= EMR_ANGLEARC && type <= EMR_PIE) ||
         type == EMR_SETPIXELV || (type >= EMR_LINETO && type <= EMR_POLYDRAW) ||
         (type >= EMR_FILLPATH && type <= EMR_STROKEPATH) || (type >= 71 && type <= 81) ||
         (type >= EMR_EXTTEXTOUTA && type <= EMR_POLYDRAW16) || type == 96 || type == 97 || type == 108 ||
         type == 114 || type == 116 || type == 118;  // POLYTEXTOUT, SMALLTEXTOUT, ALPHABLEND, TRANSPARENTBLT, GRADIENTFILL
}

bool IsEmfPlus(const TEmfRecord& record) {
  try {
    return emf::IsEmfPlusComment(record);
  } catch (const EFormatError&) {
    return false;  // a damaged comment is no EMF+ record
  }
}

}  // namespace

int32_t TMetafile::GetWidth() const { return Empty() ? 0 : Extent(FBounds.Left, FBounds.Right); }
int32_t TMetafile::GetHeight() const { return Empty() ? 0 : Extent(FBounds.Top, FBounds.Bottom); }

void TMetafile::LoadFromBytes(std::string_view bytes) {
  const TEmfHeader header = TEmfReader::Validate(bytes);
  // A picture recorded in EMF+ records alone, with no drawing a player of
  // the format's own records could show, would come out blank.
  TEmfReader reader(bytes);
  TEmfRecord record;
  bool plus = false, drawing = false;
  while (!drawing && reader.Next(record)) {
    if (record.Type == EMR_GDICOMMENT) plus = plus || IsEmfPlus(record);
    drawing = Draws(record.Type);
  }
  if (plus && !drawing) throw EFormatError(TErrorCode::kUnsupported, "EMF+ only metafiles are not supported");
  FData.assign(bytes);
  FBounds = header.Bounds;
  FFrame = header.Frame;
  FRasters.clear();
}

void TMetafile::SaveToStream(TStream& stream) const { stream.WriteString(FData); }

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto copy = std::make_unique<TMetafile>();
  copy->FData = FData;
  copy->FBounds = FBounds;
  copy->FFrame = FFrame;
  copy->FRecordingWidth = FRecordingWidth;
  copy->FRecordingHeight = FRecordingHeight;
  return copy;
}

}  // namespace folium

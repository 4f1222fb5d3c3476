#include "fonts/subset_opentype.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>
#include <string_view>

#include <folium/core/exception.h>

#include "core/byte_reader.h"
#include "fonts/sfnt_data.h"

namespace folium {
namespace {

template <class T, void (*Destroy)(T*)>
struct THbDeleter {
  void operator()(T* p) const { Destroy(p); }
};
using THbBlob = std::unique_ptr<hb_blob_t, THbDeleter<hb_blob_t, hb_blob_destroy>>;
using THbFace = std::unique_ptr<hb_face_t, THbDeleter<hb_face_t, hb_face_destroy>>;
using THbInput = std::unique_ptr<hb_subset_input_t, THbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// Whether a CFF table holds a CID-keyed font: its first Top DICT starts with
// the ROS operator (12 30). Such glyphs have no names, which the simple fonts
// of this writer find their glyphs by in some readers.
bool IsCidKeyed(std::string_view cff) {
  try {
    TByteReader r(cff, "CFF table");
    r.Seek(static_cast<uint8_t>(cff.size() > 2 ? cff[2] : 0));  // header size
    auto indexBounds = [&r](size_t& first, size_t& end) {
      const uint16_t count = r.U16BE();
      if (count == 0) {
        first = end = r.Position();
        return;
      }
      const uint8_t offSize = r.U8();
      if (offSize < 1 || offSize > 4) r.Fail("bad offset size");
      auto offset = [&](size_t i) {
        uint32_t v = 0;
        for (uint8_t k = 0; k < offSize; ++k) {
          const size_t at = r.Position() + i * offSize + k;
          if (!r.Has(at, 1)) r.Fail("offsets beyond the end");
          v = (v << 8) | r.Data()[at];
        }
        return v;
      };
      const size_t dataStart = r.Position() + (size_t{count} + 1) * offSize - 1;
      first = dataStart + offset(0);
      end = dataStart + offset(count < 2 ? count : 1);
      r.Seek(dataStart + offset(count));
    };
    size_t first = 0, end = 0;
    indexBounds(first, end);  // Name INDEX
    indexBounds(first, end);  // Top DICT INDEX: its first DICT
    r.Seek(first);
    while (r.Position() < end) {
      const uint8_t b = r.U8();
      if (b == 12) return r.U8() == 30;  // the first operator decides
      if (b <= 21) return false;
      if (b == 28) r.Skip(2);
      else if (b == 29) r.Skip(4);
      else if (b == 30) {
        for (uint8_t n = 0; (n & 0x0F) != 0x0F && (n >> 4) != 0x0F;) n = r.U8();
      } else if (b >= 247 && b <= 254) r.Skip(1);
    }
  } catch (const EFormatError&) {
    return true;  // undecodable: not to be embedded
  }
  return false;
}

}  // namespace

bool IsCffFace(TFontDataSource& Face) {
  return Face.GetFontData(MakeTag("glyf"), 0, nullptr, 0) < 0 &&
         (Face.GetFontData(MakeTag("CFF "), 0, nullptr, 0) > 0 || Face.GetFontData(MakeTag("CFF2"), 0, nullptr, 0) > 0);
}

std::string SubsetOpenType(TFontDataSource& Face, int32_t FaceIndex, std::span<const int32_t> Chars) {
  const int64_t size = Face.GetFontData(0, 0, nullptr, 0);
  if (size <= 0 || size > UINT32_MAX || FaceIndex < 0) return {};
  std::string file(static_cast<size_t>(size), '\0');
  if (Face.GetFontData(0, 0, file.data(), static_cast<uint32_t>(size)) != size) return {};

  const THbBlob blob(hb_blob_create(file.data(), static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                                    nullptr, nullptr));
  const THbFace face(hb_face_create(blob.get(), static_cast<unsigned>(FaceIndex)));
  const THbInput input(hb_subset_input_create_or_fail());
  if (!input) return {};
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (const int32_t c : Chars)
    if (c > 0) hb_set_add(unicodes, static_cast<hb_codepoint_t>(c));
  // Readers draw the codes through the character map; shaping tables would
  // only add weight.
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "DSIG"})
    hb_set_add(drop, hb_tag_from_string(tag, 4));
  const THbFace subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) return {};
  const THbBlob out(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(out.get(), &length);
  if (data == nullptr || length < 12) return {};
  std::string program(data, length);
  // Only name-keyed CFF outlines: CID-keyed and CFF2 faces need a CID font,
  // which this writer does not make; they are referenced instead.
  TSfntFontData sfnt(program);
  if (!sfnt.HasTable(MakeTag("CFF ")) || IsCidKeyed(sfnt.Table(MakeTag("CFF ")))) return {};
  return program;
}

}  // namespace folium

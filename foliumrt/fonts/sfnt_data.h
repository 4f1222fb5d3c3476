#pragma once
// The tables of one face held in memory: a whole TrueType/OpenType file, or
// one face of a TrueType collection (.ttc). Serves tests, fuzzing, and any
// platform layer that has the font file's bytes rather than a face handle.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/platform/font_data.h>

namespace folium {

class TSfntFontData : public TFontDataSource {
 public:
  // Parses the table directory of face FaceIndex (0 for a plain font file).
  // Throws EFormatError when the bytes are no sfnt, the face does not exist
  // or the directory is cut short. A table reaching past the end of the file
  // is cut to the bytes present.
  explicit TSfntFontData(std::string Bytes, int32_t FaceIndex = 0);
  static std::unique_ptr<TSfntFontData> LoadFromFile(const std::string& FileName, int32_t FaceIndex = 0);

  // Tag 0 gives the whole file, as the platform's faces do.
  int64_t GetFontData(uint32_t tag, uint32_t offset, void* buffer, uint32_t length) override;

  // Number of faces in the file (1 for a plain font file).
  int32_t FaceCount() const noexcept { return FFaceCount; }
  // The table's bytes, or an empty view when the face lacks it.
  std::string_view Table(uint32_t tag) const noexcept;
  bool HasTable(uint32_t tag) const noexcept { return FTables.count(tag) != 0; }
  // The face's table tags in ascending order.
  std::vector<uint32_t> Tags() const;

 private:
  std::string FBytes;
  int32_t FFaceCount = 1;
  std::map<uint32_t, std::string_view> FTables;  // views into FBytes
};

}  // namespace folium

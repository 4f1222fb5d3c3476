#pragma once
// A reader for comma-separated text as RFC 4180 describes it: records end at
// CR LF (a lone LF or CR is taken too), fields are separated by commas, and a
// field in double quotes may hold commas, line breaks and doubled quotes ("").
// The text is UTF-8 (a leading byte-order mark is skipped). Every byte is read
// through an index checked against the text's end; malformed text raises
// ECsvError naming the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <folium/core/exception.h>

namespace graphsheet {

class ECsvError : public folium::EFolium {
 public:
  explicit ECsvError(const std::string& message) : EFolium(folium::TErrorCode::kMalformedInput, message) {}
};

struct TCsvRecord {
  int Line = 0;                     // 1-based line the record starts on
  std::vector<std::string> Fields;  // UTF-8, quotes removed
};

// Reads the records of a text one at a time, as ReadCsv reads them all: a
// long file need not be held as records at once. The text must outlive it.
class TCsvCursor {
 public:
  explicit TCsvCursor(std::string_view text);
  // The next record into record; false at the end of the text. Throws
  // ECsvError as ReadCsv does.
  bool Next(TCsvRecord& record);
  // How far into the text the records read so far reach, in bytes.
  size_t Offset() const noexcept { return FPos; }

 private:
  bool AtLineEnd() const;
  void SkipLineEnd();
  void Take(std::string& field);
  std::string Field();
  std::string Quoted();

  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
};

// Splits text into records. Empty lines are not records. Throws ECsvError for
// text that is not UTF-8, a quoted field without its closing quote, or
// characters between a closing quote and the next separator.
std::vector<TCsvRecord> ReadCsv(std::string_view text);

}  // namespace graphsheet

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

// Splits text into records. Empty lines are not records. Throws ECsvError for
// text that is not UTF-8, a quoted field without its closing quote, or
// characters between a closing quote and the next separator.
std::vector<TCsvRecord> ReadCsv(std::string_view text);

}  // namespace graphsheet

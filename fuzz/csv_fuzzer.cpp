// CSV text as graphsheet reads it: the records, the country table taken from
// them, and, for small tables, the bar chart drawn from whatever names and
// numbers the table holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <folium/core/exception.h>
#include <folium/platform/metafile.h>

#include "csv_reader.h"
#include "graphsheet_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    size_t fields = 0;
    for (const auto& record : graphsheet::ReadCsv(text)) fields += record.Fields.size();
    // Every field but an empty line's costs at least one byte.
    if (fields > size + 1) __builtin_trap();
  } catch (const graphsheet::ECsvError&) {
  }
  try {
    const auto countries = graphsheet::ReadCountries(text, "fuzz.csv");
    for (const auto& c : countries) (void)graphsheet::GroupDigits(c.Area).size();
    if (countries.size() <= 12) {
      folium::TMetafile chart;
      graphsheet::DrawBarChart(chart, countries);
      if (chart.Empty()) __builtin_trap();
    }
  } catch (const folium::EFolium&) {
  }
  return 0;
}

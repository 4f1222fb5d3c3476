#include "fixed_sources.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include <folium/component/folium.h>
#include <folium/core/exception.h>
#include <folium/pdf/options.h>

namespace folium::json {

namespace {

constexpr int64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UT

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's
// days_from_civil, inverted).
void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day) {
  days += 719468;
  const int64_t era = days / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int32_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int32_t>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

void ApplyFixedSources(TFolium& folium, const std::string& epoch) {
  if (epoch.empty()) return;
  int64_t seconds = 0;
  bool valid = epoch.size() <= 12;
  for (char c : epoch) valid = valid && c >= '0' && c <= '9';
  if (valid) {
    for (char c : epoch) seconds = seconds * 10 + (c - '0');
    valid = seconds <= kLastSecond;
  }
  if (!valid)
    throw EFolium(TErrorCode::kMalformedInput, std::string(kSourceDateEpoch) + "=\"" + epoch.substr(0, 20) +
                                                   "\": expected a whole number of seconds since 1970 (at most " +
                                                   std::to_string(kLastSecond) + ")");
  TPdfDateTime moment;
  CivilFromDays(seconds / 86400, moment.Year, moment.Month, moment.Day);
  const int64_t secondOfDay = seconds % 86400;
  moment.Hour = static_cast<int32_t>(secondOfDay / 3600);
  moment.Minute = static_cast<int32_t>(secondOfDay / 60 % 60);
  moment.Second = static_cast<int32_t>(secondOfDay % 60);
  moment.Bias = 0;

  std::string id(16, '\0');
  const uint64_t halves[2] = {Mix(static_cast<uint64_t>(seconds)), Mix(static_cast<uint64_t>(seconds) ^ 0x464f4c49554dull)};
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<char>((halves[i / 8] >> (8 * (i % 8))) & 0xff);

  TPdfOptions options = folium.GetPdfOptions();
  options.DateSource = [moment] { return moment; };
  options.FileIdSource = [id] { return id; };
  folium.SetPdfOptions(std::move(options));
}

void ApplyFixedSources(TFolium& folium) {
  const char* value = std::getenv(kSourceDateEpoch);
  ApplyFixedSources(folium, value ? std::string(value) : std::string());
}

}  // namespace folium::json

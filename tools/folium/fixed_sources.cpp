/*
 * Dates a document by a moment given as decimal text, refusing a bad text before folium's options
 * are touched.
 */
#include "fixed_sources.h"

#include <cstdint>

#include <folium/component/folium.h>
#include <folium/core/exception.h>
#include <folium/pdf/options.h>

namespace folium::json {

void ApplyEpoch(TFolium& folium, const std::string& epoch) {
  if (epoch.empty()) return;
  int64_t seconds = 0;
  // Twelve digits at most keep the sum below far inside int64_t, so it cannot overflow before it
  // is compared with kLastPdfEpoch.
  bool valid = epoch.size() <= 12;
  for (const char c : epoch) valid = valid && c >= '0' && c <= '9';
  if (valid) {
    for (const char c : epoch) seconds = seconds * 10 + (c - '0');
    valid = seconds <= kLastPdfEpoch;
  }
  if (!valid)
    throw EFolium(TErrorCode::kInvalidArgument, "epoch \"" + epoch.substr(0, 20) +
                                                    "\": expected a whole number of seconds since 1970 (at most " +
                                                    std::to_string(kLastPdfEpoch) + ")");
  TPdfOptions options = folium.GetPdfOptions();
  options.Epoch = seconds;
  folium.SetPdfOptions(std::move(options));
}

}  // namespace folium::json

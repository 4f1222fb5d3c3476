#pragma once
// A reproducible moment given as text (the Python package's epoch argument),
// checked as SOURCE_DATE_EPOCH is: the library reads that variable itself.

#include <string>

namespace folium {
class TFolium;
}

namespace folium::json {

// Sets folium's reproducible moment (TPdfOptions::Epoch) from epoch, a whole
// number of seconds since 1970-01-01 00:00:00 UT up to the end of year 9999,
// keeping its other options; "" leaves folium as it is. Anything else throws
// EFolium (kInvalidArgument) naming the value.
void ApplyEpoch(TFolium& folium, const std::string& epoch);

}  // namespace folium::json

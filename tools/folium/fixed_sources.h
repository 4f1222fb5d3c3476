#pragma once
// Fixed sources for a document's date and file identifier, taken from the
// environment, so that the folium command and the Python package give the
// same bytes for the same description when asked to.
//
// SOURCE_DATE_EPOCH (seconds since 1970-01-01 00:00:00 UT, as reproducible
// builds define it) fixes the document's dates to that moment in UT and its
// file identifier to 16 bytes derived from it. Unset or empty: the document
// keeps the library's defaults (the random source and the local clock).

#include <string>

namespace folium {
class TFolium;
}

namespace folium::json {

// The environment variable's name.
inline constexpr const char* kSourceDateEpoch = "SOURCE_DATE_EPOCH";

// Reads SOURCE_DATE_EPOCH and, when it is set, gives folium fixed sources
// (keeping its other options). A value that is not a whole number of seconds
// from 0 to 253402300799 (the end of year 9999) throws EFolium naming it.
void ApplyFixedSources(TFolium& folium);

// The same for a value given directly ("" leaves folium as it is).
void ApplyFixedSources(TFolium& folium, const std::string& epoch);

}  // namespace folium::json

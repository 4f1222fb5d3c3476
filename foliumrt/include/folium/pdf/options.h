#pragma once
// What a document takes from outside its content: its file identifier and
// its date.

#include <cstdint>
#include <functional>
#include <string>

#include <folium/export.h>

namespace folium {

class TFontManager;

// A local date and time with the time zone's standard bias in minutes
// (UT = local time + bias; daylight saving time is not applied).
struct FOLIUM_API TPdfDateTime {
  int32_t Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  int32_t Bias = 0;
};

// Where a document takes its file identifier (16 bytes) and its date from.
using TFileIdSource = std::function<std::string()>;
using TDateSource = std::function<TPdfDateTime()>;

// Settings of one document that its content does not carry. An empty source
// means the default: the operating system's random source for the file
// identifier, the local clock with the time zone's standard bias for the
// dates. Set both for reproducible output.
struct FOLIUM_API TPdfOptions {
  TFileIdSource FileIdSource;
  TDateSource DateSource;
  // The font set the document measures its text with and embeds: its logical
  // fonts, used characters and subsets. Not owned; it must outlive the
  // document. Null: the calling thread's FontManager() when the document is
  // made. A document starts its font set afresh.
  TFontManager* Fonts = nullptr;
};

}  // namespace folium

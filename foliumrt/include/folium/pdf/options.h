#pragma once
// What a document takes from outside its content: its file identifier and
// its date.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <folium/export.h>
#include <folium/pdf/standards.h>

namespace folium {

class TFontManager;

// A local date and time with the time zone's standard bias in minutes
// (UT = local time + bias; daylight saving time is not applied). Utc marks a
// time in UT itself, written with "Z" in place of the bias.
struct FOLIUM_API TPdfDateTime {
  int32_t Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  int32_t Bias = 0;
  bool Utc = false;
};

// The last second a PDF date can show: 9999-12-31 23:59:59 UT.
inline constexpr int64_t kLastPdfEpoch = 253402300799;

// The UT date and time epoch seconds after 1970-01-01 00:00:00 UT (0 to
// kLastPdfEpoch; EFolium otherwise), marked Utc.
FOLIUM_API TPdfDateTime PdfDateTimeFromEpoch(int64_t epoch);

// The moment the SOURCE_DATE_EPOCH environment variable names: unset or empty
// gives none; a value that is not a decimal count of seconds from 0 to
// kLastPdfEpoch raises EFolium (kInvalidArgument) naming it, as the
// reproducible-builds convention asks of a malformed value.
FOLIUM_API std::optional<int64_t> SourceDateEpoch();

// Where a document takes its file identifier (16 bytes) and its date from.
using TFileIdSource = std::function<std::string()>;
using TDateSource = std::function<TPdfDateTime()>;

// Settings of one document that its content does not carry. An empty source
// means the default: the operating system's random source for the file
// identifier, the local clock with the time zone's standard bias for the
// dates.
//
// Reproducible output: with Epoch set, or else with the SOURCE_DATE_EPOCH
// environment variable set while a source is empty, the same document gives
// the same bytes on any machine and thread. The dates are that moment in UT
// (a DateSource still wins), and the file identifier comes from the
// document's content (a FileIdSource still wins); protected documents derive
// what would be random (AES-256 keys, salts and IVs) from the content and the
// passwords.
struct FOLIUM_API TPdfOptions {
  TFileIdSource FileIdSource;
  TDateSource DateSource;
  // The moment of a reproducible document, in seconds since 1970-01-01
  // 00:00:00 UT (0 to kLastPdfEpoch). Unset: SOURCE_DATE_EPOCH when that is
  // set and a source above is empty.
  std::optional<int64_t> Epoch;
  // The font set the document measures its text with and embeds: its logical
  // fonts, used characters and subsets. Not owned; it must outlive the
  // document. Null: the calling thread's FontManager() when the document is
  // made. A document starts its font set afresh.
  TFontManager* Fonts = nullptr;
  // The standards the document is to meet (none by default). A PDF/A level
  // brings an XMP metadata packet, an sRGB output intent and a PDF 1.7
  // header, and refuses what the level forbids (protection, fonts referred
  // to by name, characters drawn as the missing-glyph box, attached files
  // below PDF/A-3) with an EFolium that names the conflict.
  std::vector<TPdfStandard> Standards;
  // Schemas of the document's own, written into its XMP packet (described
  // there by PDF/A extension schemas). Only a document with an XMP packet
  // (one asked to meet a PDF/A level) carries them.
  std::vector<TXmpSchema> XmpSchemas;
  // Tagged output: a structure tree of the document's paragraphs, headings,
  // tables, figures and links, with everything else drawn marked as
  // decoration (see docs/standards.md). Off by default. PDF/UA-1 and the
  // PDF/A "a" levels turn it on.
  bool Tagged = false;
  // The document's natural language, a BCP 47 tag such as "en-GB": the
  // catalog's Lang when the document is tagged. PDF/UA-1 requires one.
  std::string Language;
};

}  // namespace folium

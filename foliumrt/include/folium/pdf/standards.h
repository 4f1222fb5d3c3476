#pragma once
// The published profiles a document can be asked to meet (archival PDF/A),
// the files it can carry attached, and the metadata schemas of its own that
// a profile built on it (an e-invoice format, say) adds to its XMP packet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <folium/export.h>

namespace folium {

// PDF/A-2 and PDF/A-3 (ISO 19005-2 and -3) at levels b (appearance) and u
// (appearance and Unicode text) and a (tagged), and PDF/UA-1 (ISO 14289-1,
// tagged and accessible). Levels a and PDF/UA-1 make the document tagged.
enum class TPdfStandard : uint8_t { kPdfA2b, kPdfA2u, kPdfA2a, kPdfA3b, kPdfA3u, kPdfA3a, kPdfUa1 };

// The standard a name stands for: "pdf/a-2b", "PDF/A-3u", "a-3b" (the "pdf/"
// may be left out), "pdf/ua-1" or "ua-1". EFolium (kInvalidArgument) names
// an unknown one.
FOLIUM_API TPdfStandard ParsePdfStandard(std::string_view name);
// The standards a comma-separated list names, such as "ua-1,a-2a" (a command
// line's --standard), in its order; empty names are skipped. EFolium
// (kInvalidArgument) names the first unknown one.
FOLIUM_API std::vector<TPdfStandard> ParsePdfStandards(std::string_view list);
// Its name as the parser takes it, such as "pdf/a-2b".
FOLIUM_API std::string PdfStandardName(TPdfStandard standard);

// A file carried inside the document: listed in its EmbeddedFiles name tree
// and in the catalog's associated files (/AF) with its relationship to the
// document.
struct FOLIUM_API TPdfAttachment {
  // The file's name (UTF-8), as a reader offers to save it.
  std::string Name;
  std::string Data;
  // Its MIME type, such as "text/xml" or "application/pdf"; empty: not known
  // (written as application/octet-stream).
  std::string MimeType;
  // What the file is (UTF-8), shown beside it.
  std::string Description;
  // How it relates to the document: "Source", "Data", "Alternative",
  // "Supplement" or "Unspecified" (EFolium otherwise).
  std::string Relationship = "Unspecified";
  // When it was last changed, in seconds since 1970-01-01 00:00:00 UT; none:
  // the document's own date.
  std::optional<int64_t> Modified;
};

// A property of an XMP schema of the document's own: written with its value,
// and described in the PDF/A extension schema that archival documents carry
// for every schema the standard does not predefine.
struct FOLIUM_API TXmpProperty {
  std::string Name;
  std::string Value;
  std::string ValueType = "Text";
  // "external" (set by the user or the application) or "internal".
  std::string Category = "external";
  std::string Description;
};

struct FOLIUM_API TXmpSchema {
  // Such as "Factur-X PDFA Extension Schema".
  std::string Description;
  std::string NamespaceUri;
  std::string Prefix;
  std::vector<TXmpProperty> Properties;
};

// The PDF/A level a document is asked to meet: Part is the number after
// "PDF/A-" (0 when no level is asked for), Conformance "B", "U" or "A".
struct FOLIUM_API TPdfALevel {
  int32_t Part = 0;
  char Conformance = 0;
  std::string Name;  // such as "PDF/A-3b", for messages
};

// The PDF/A level among standards, checked: at most one PDF/A level.
FOLIUM_API TPdfALevel PdfALevelOf(const std::vector<TPdfStandard>& standards);

}  // namespace folium

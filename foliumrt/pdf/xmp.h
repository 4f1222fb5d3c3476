#pragma once
// The pieces an archival document carries besides its content: the XMP
// metadata packet and the sRGB colour profile of its output intent.

#include <string>
#include <vector>

#include <folium/pdf/options.h>
#include <folium/pdf/standards.h>

namespace folium {

// What the XMP packet says, as UTF-8: the information dictionary's texts
// (empty ones are left out) and dates, and the PDF/A level.
struct TXmpContent {
  std::string Title, Author, Subject, Keywords, Creator, Producer;
  TPdfDateTime Created, Modified;
  TPdfALevel Level;
  std::vector<TXmpSchema> Schemas;
};

// The date as XMP writes it: 2026-12-18T09:30:00+01:00, or with "Z" in UT.
std::string XmpDateText(const TPdfDateTime& t);

// The packet, from <?xpacket begin ...?> to <?xpacket end="w"?>, written
// with libxml2 (escaping and namespaces as XML has them). A PDF/A level
// brings pdfaid:part and conformance, and an extension schema description
// for each schema of the document's own.
std::string XmpPacket(const TXmpContent& content);

// An ICC profile of sRGB (IEC 61966-2.1) made by LittleCMS, version 2.1 so
// that every PDF/A part takes it.
std::string SrgbIccProfile();

}  // namespace folium

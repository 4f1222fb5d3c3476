/*
 * Builds two byte strings: an XMP metadata packet and an sRGB ICC profile. XmpPacket drives a
 * TXmpWriter, whose element calls nest like the XML itself, so each start needs its matching End()
 * before Finish() returns the text. Dates pass through XmpDateText on the way in. SrgbIccProfile
 * stands apart: it has LittleCMS serialise a profile and then overwrites the date in the resulting
 * bytes. Failures in either path surface as EFolium.
 */
#include "pdf/xmp.h"

#include <lcms2.h>
#include <libxml/xmlwriter.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <folium/core/exception.h>

namespace folium {
namespace {

constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

struct TBufferDeleter {
  void operator()(xmlBuffer* b) const noexcept { xmlBufferFree(b); }
};
struct TWriterDeleter {
  void operator()(xmlTextWriter* w) const noexcept { xmlFreeTextWriter(w); }
};

// libxml2 takes its text as unsigned char. This only casts the pointer, so the result lives no
// longer than the string passed in.
const xmlChar* X(const char* s) noexcept { return reinterpret_cast<const xmlChar*>(s); }
const xmlChar* X(const std::string& s) noexcept { return X(s.c_str()); }

// The libxml2 writer calls, each checked: a failure means memory ran out
// or the text was not UTF-8.
class TXmpWriter {
 public:
  // If the buffer cannot be created, FWriter stays null too, so the one test below covers both
  // failures.
  TXmpWriter() : FBuffer(xmlBufferCreate()) {
    if (FBuffer) FWriter.reset(xmlNewTextWriterMemory(FBuffer.get(), 0));
    if (!FWriter) throw EFolium(TErrorCode::kSystem, "Cannot start the XMP metadata");
    Check(xmlTextWriterSetIndent(FWriter.get(), 1));
    Check(xmlTextWriterSetIndentString(FWriter.get(), X(" ")));
  }

  // The writer calls return a byte count or zero on success and a negative number on failure, so
  // only values below zero throw.
  void Check(int result) const {
    if (result < 0) throw EFolium(TErrorCode::kInvalidArgument, "Cannot write the XMP metadata: a text is not UTF-8");
  }
  void Pi(const char* target, const std::string& content) { Check(xmlTextWriterWritePI(FWriter.get(), X(target), X(content))); }
  void Start(const std::string& name) { Check(xmlTextWriterStartElement(FWriter.get(), X(name))); }
  void End() { Check(xmlTextWriterEndElement(FWriter.get())); }
  void Attribute(const std::string& name, const std::string& value) {
    Check(xmlTextWriterWriteAttribute(FWriter.get(), X(name), X(value)));
  }
  void Element(const std::string& name, const std::string& text) {
    Check(xmlTextWriterWriteElement(FWriter.get(), X(name), X(text)));
  }
  // Writes the text without escaping, so it must already be valid at that place in the XML.
  // Element() and Attribute() escape theirs.
  void Raw(const std::string& text) { Check(xmlTextWriterWriteRaw(FWriter.get(), X(text))); }
  // An rdf:Description of the namespace prefix stands for.
  void StartDescription(const std::string& prefix, const std::string& uri) {
    Start("rdf:Description");
    Attribute("rdf:about", "");
    Attribute("xmlns:" + prefix, uri);
  }
  // An item of a bag or sequence that is itself a structure of fields.
  void StartStructuredItem() {
    Start("rdf:li");
    Attribute("rdf:parseType", "Resource");
  }
  // A language alternative with its default text only (dc:title, dc:description).
  void Alternative(const std::string& name, const std::string& text) {
    Start(name);
    Start("rdf:Alt");
    Start("rdf:li");
    Attribute("xml:lang", "x-default");
    Check(xmlTextWriterWriteString(FWriter.get(), X(text)));
    End();
    End();
    End();
  }
  std::string Finish() {
    // The writer holds output back, so without the flush the buffer could lack the end of the
    // packet.
    Check(xmlTextWriterFlush(FWriter.get()));
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(FBuffer.get())),
                       static_cast<size_t>(xmlBufferLength(FBuffer.get())));
  }

 private:
  // Members are destroyed in reverse order, so the writer goes first, while the buffer it writes
  // to still exists. Keep FBuffer declared above FWriter.
  std::unique_ptr<xmlBuffer, TBufferDeleter> FBuffer;
  std::unique_ptr<xmlTextWriter, TWriterDeleter> FWriter;
};

// Pads with zeros to at least width characters: Digits(7, 2) gives "07". A longer number is not
// cut down to the width.
std::string Digits(int32_t v, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, v);
  return text;
}

}  // namespace

std::string XmpDateText(const TPdfDateTime& t) {
  std::string s = Digits(t.Year, 4) + "-" + Digits(t.Month, 2) + "-" + Digits(t.Day, 2) + "T" + Digits(t.Hour, 2) +
                  ":" + Digits(t.Minute, 2) + ":" + Digits(t.Second, 2);
  if (t.Utc) return s + "Z";
  // UT = local time + bias: a bias west of UT is a negative offset.
  const int32_t offset = -t.Bias;
  // The sign is taken off before the split into hours and minutes, so it appears once. A bias of
  // 210 gives offset -210 and magnitude 210, hence "-03:30"; a bias of -60 gives "+01:00".
  const int32_t magnitude = offset < 0 ? -offset : offset;
  return s + (offset < 0 ? "-" : "+") + Digits(magnitude / 60, 2) + ":" + Digits(magnitude % 60, 2);
}

std::string XmpPacket(const TXmpContent& content) {
  TXmpWriter w;
  // The three escaped bytes are the UTF-8 form of U+FEFF, which tells a reader of the packet its
  // encoding.
  w.Pi("xpacket", "begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"");
  w.Start("x:xmpmeta");
  w.Attribute("xmlns:x", "adobe:ns:meta/");
  w.Start("rdf:RDF");
  w.Attribute("xmlns:rdf", kRdf);

  // dc:format is written only along with a title, author or subject; with all three empty the
  // whole description is left out.
  if (!content.Title.empty() || !content.Author.empty() || !content.Subject.empty()) {
    w.StartDescription("dc", "http://purl.org/dc/elements/1.1/");
    w.Element("dc:format", "application/pdf");
    if (!content.Title.empty()) w.Alternative("dc:title", content.Title);
    if (!content.Author.empty()) {
      // The author goes in as one item of an ordered list, however many names the text holds.
      w.Start("dc:creator");
      w.Start("rdf:Seq");
      w.Element("rdf:li", content.Author);
      w.End();
      w.End();
    }
    if (!content.Subject.empty()) w.Alternative("dc:description", content.Subject);
    w.End();
  }

  w.StartDescription("xmp", "http://ns.adobe.com/xap/1.0/");
  w.Element("xmp:CreateDate", XmpDateText(content.Created));
  w.Element("xmp:ModifyDate", XmpDateText(content.Modified));
  w.Element("xmp:MetadataDate", XmpDateText(content.Modified));
  if (!content.Creator.empty()) w.Element("xmp:CreatorTool", content.Creator);
  w.End();

  w.StartDescription("pdf", "http://ns.adobe.com/pdf/1.3/");
  w.Element("pdf:Producer", content.Producer);
  if (!content.Keywords.empty()) w.Element("pdf:Keywords", content.Keywords);
  w.End();

  // Part 0 stands for no PDF/A level, and then neither the identification nor the schema
  // descriptions below are written.
  if (content.Level.Part != 0) {
    w.StartDescription("pdfaid", "http://www.aiim.org/pdfa/ns/id/");
    w.Element("pdfaid:part", std::to_string(content.Level.Part));
    w.Element("pdfaid:conformance", std::string(1, content.Level.Conformance));
    w.End();
  }

  if (content.Level.Part != 0 && !content.Schemas.empty()) {
    // Every schema PDF/A does not predefine is described in the packet itself.
    w.StartDescription("pdfaExtension", "http://www.aiim.org/pdfa/ns/extension/");
    // These two prefixes are used by the nested fields, so they are declared here, before the
    // first child closes the start tag.
    w.Attribute("xmlns:pdfaSchema", "http://www.aiim.org/pdfa/ns/schema#");
    w.Attribute("xmlns:pdfaProperty", "http://www.aiim.org/pdfa/ns/property#");
    w.Start("pdfaExtension:schemas");
    w.Start("rdf:Bag");
    for (const TXmpSchema& schema : content.Schemas) {
      w.StartStructuredItem();
      w.Element("pdfaSchema:schema", schema.Description);
      w.Element("pdfaSchema:namespaceURI", schema.NamespaceUri);
      w.Element("pdfaSchema:prefix", schema.Prefix);
      w.Start("pdfaSchema:property");
      w.Start("rdf:Seq");
      for (const TXmpProperty& property : schema.Properties) {
        w.StartStructuredItem();
        w.Element("pdfaProperty:name", property.Name);
        w.Element("pdfaProperty:valueType", property.ValueType);
        w.Element("pdfaProperty:category", property.Category);
        w.Element("pdfaProperty:description", property.Description);
        w.End();
      }
      // Closes the rdf:Seq, the pdfaSchema:property and the schema's rdf:li, in that order.
      w.End();
      w.End();
      w.End();
    }
    w.End();
    w.End();
    w.End();
  }
  // The values themselves are written with or without a PDF/A level, one description per schema,
  // under the prefix and namespace that the schema names.
  for (const TXmpSchema& schema : content.Schemas) {
    w.StartDescription(schema.Prefix, schema.NamespaceUri);
    for (const TXmpProperty& property : schema.Properties) w.Element(schema.Prefix + ":" + property.Name, property.Value);
    w.End();
  }

  w.End();  // rdf:RDF
  w.End();  // x:xmpmeta
  // Room for an editor to grow the packet in place, as XMP recommends.
  std::string padding = "\n";
  // Twenty lines of 99 spaces and a newline, 2000 bytes in all, after the first newline.
  for (int i = 0; i < 20; ++i) padding += std::string(99, ' ') + "\n";
  w.Raw(padding);
  // The "w" marks the packet as writable, which is what lets an editor use the padding.
  w.Pi("xpacket", "end=\"w\"");
  return w.Finish();
}

std::string SrgbIccProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (profile == nullptr) throw EFolium(TErrorCode::kSystem, "Cannot make the sRGB colour profile");
  // Closes the profile on every way out, including the throws below.
  struct TClose {
    cmsHPROFILE p;
    ~TClose() { cmsCloseProfile(p); }
  } close{profile};
  cmsSetProfileVersion(profile, 2.1);
  cmsUInt32Number size = 0;
  // With a null buffer the call only reports the size needed; the second call fills a string of
  // that size.
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
    throw EFolium(TErrorCode::kSystem, "Cannot write the sRGB colour profile");
  std::string bytes(size, '\0');
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
    throw EFolium(TErrorCode::kSystem, "Cannot write the sRGB colour profile");
  bytes.resize(size);
  // LittleCMS stamps the header with the clock; a fixed date keeps the
  // profile, and so every archival file, the same from run to run.
  constexpr size_t kDateOffset = 24;
  // Year, month, day, hours, minutes and seconds, each a 16-bit number, 12 bytes in all.
  constexpr uint16_t kDate[6] = {2000, 1, 1, 0, 0, 0};
  // The loop writes up to byte 35, so a shorter profile is refused before it can write past the
  // end.
  if (bytes.size() < kDateOffset + sizeof kDate)
    throw EFolium(TErrorCode::kSystem, "Cannot write the sRGB colour profile");
  for (size_t i = 0; i < 6; ++i) {
    // ICC numbers are big-endian, so the high byte goes first: 2000 becomes 07 D0.
    bytes[kDateOffset + 2 * i] = static_cast<char>(kDate[i] >> 8);
    bytes[kDateOffset + 2 * i + 1] = static_cast<char>(kDate[i] & 0xff);
  }
  return bytes;
}

}  // namespace folium

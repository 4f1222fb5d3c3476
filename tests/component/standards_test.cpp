// Archival documents and attached files: what a PDF/A level refuses, the XMP
// packet read with libxml2, the attachment read back by qpdf, and the same
// bytes for the same document.

#include <folium/pdf/standards.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/platform/font.h>
#include <folium/platform/graphic.h>
#include <folium/platform/picture.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

TFont Arial() {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(12);
  return font;
}

// A one-page document with text, asked to meet standards.
void Fill(TFolium& pdf, std::vector<TPdfStandard> standards, std::u16string text = u"An archived page") {
  TPdfOptions options = test::Reproducible();
  // Only the standards differ from the shared reproducible options, whose fixed date the metadata
  // test below relies on.
  options.Standards = std::move(standards);
  pdf.SetPdfOptions(options);
  // The ampersand and angle brackets make the title a test of XML escaping in the XMP packet.
  pdf.SetPdfTitle(u"Archive & <test>");
  pdf.SetPdfAuthor(u"Folium");
  pdf.GetDocument().GetSection(0)->AddParagraph()->AddText(text, Arial(), rtaLeft);
}

std::string Generate(TFolium& pdf) {
  TStringStream stream;
  pdf.GenerateToStream(stream);
  return stream.DataString();
}

TEST(PdfStandards, NamesAreReadWithOrWithoutThePrefixAndInAnyCase) {
  const std::pair<const char*, TPdfStandard> cases[] = {
      {"pdf/a-2b", TPdfStandard::kPdfA2b}, {"PDF/A-2U", TPdfStandard::kPdfA2u}, {"a-3b", TPdfStandard::kPdfA3b},
      {"A-3u", TPdfStandard::kPdfA3u},     {"pdf/a-2a", TPdfStandard::kPdfA2a}, {"ua-1", TPdfStandard::kPdfUa1},
  };
  for (const auto& [name, standard] : cases) {
    EXPECT_EQ(ParsePdfStandard(name), standard) << name;
    // The round trip: the name that PdfStandardName gives must itself be readable, so the two
    // functions cannot drift apart.
    EXPECT_EQ(ParsePdfStandard(PdfStandardName(standard)), standard) << name;
  }
  // Near misses matter here: "pdf/a-2" lacks its conformance letter, and "pdf/a-2bb" would pass if
  // only the beginning of the name were compared.
  for (const char* bad : {"", "pdf/a-1b", "pdf/a-2", "a-4", "pdf/ua-2", "pdf/a-2bb"})
    EXPECT_EQ(test::ErrorCodeOf([&] { ParsePdfStandard(bad); }), TErrorCode::kInvalidArgument) << bad;
  // A command line's list keeps its order and skips empty names.
  const std::vector<TPdfStandard> listed = {TPdfStandard::kPdfUa1, TPdfStandard::kPdfA2a};
  // Empty names come from the leading, doubled and trailing commas. An empty name is an error for
  // ParsePdfStandard alone but is skipped in a list.
  EXPECT_EQ(ParsePdfStandards(",ua-1,,PDF/A-2a,"), listed);
  EXPECT_TRUE(ParsePdfStandards("").empty());
  // One bad name fails the whole list, even after a good one.
  EXPECT_EQ(test::ErrorCodeOf([] { ParsePdfStandards("ua-1,a-9"); }), TErrorCode::kInvalidArgument);
}

// One conflict: setUp prepares a document, and generating it must throw an EFolium with this code.
// setUp runs outside the try block, so it must not throw itself; the settings are accepted and the
// conflict is found at generation.
struct TRefusal {
  const char* name;
  std::function<void(TFolium&)> setUp;
  TErrorCode code;
  // A part of the message is enough, so a row may give only its beginning.
  const char* says;
};

TEST(PdfStandards, ALevelRefusesWhatItForbidsNamingTheConflict) {
  const TRefusal refusals[] = {
      {"rc4", [](TFolium& pdf) { Fill(pdf, {TPdfStandard::kPdfA2b}); pdf.SetSecurity(sec128bit); },
       TErrorCode::kInvalidArgument, "PDF/A-2b forbids encryption, and the document is to be protected with a 128-bit key"},
      {"aes", [](TFolium& pdf) { Fill(pdf, {TPdfStandard::kPdfA3u}); pdf.SetSecurity(sec256bit); },
       TErrorCode::kInvalidArgument, "PDF/A-3u forbids encryption"},
      {"referenced fonts", [](TFolium& pdf) { Fill(pdf, {TPdfStandard::kPdfA2u}); pdf.SetEmbeddedFonts(false); },
       TErrorCode::kInvalidArgument, "PDF/A-2u needs every font embedded"},
      {".notdef", [](TFolium& pdf) { Fill(pdf, {TPdfStandard::kPdfA2b}, u"a \U00020000 b"); },
       TErrorCode::kFontUnavailable, "PDF/A-2b forbids drawing the missing-glyph box (.notdef): No installed font can show U+20000"},
      {"attachment below A-3",
       [](TFolium& pdf) {
         // Adding the file succeeds although the level is already set; the refusal comes from
         // GenerateToStream.
         Fill(pdf, {TPdfStandard::kPdfA2b});
         pdf.AddAttachment({"data.csv", "a,b\n", "text/csv", "", "Data", {}});
       },
       TErrorCode::kInvalidArgument, "PDF/A-2b allows no attached files but archival PDF documents"},
      {"two levels", [](TFolium& pdf) { Fill(pdf, {TPdfStandard::kPdfA2b, TPdfStandard::kPdfA3b}); },
       TErrorCode::kInvalidArgument, "A document meets one PDF/A level; it was asked for PDF/A-2b and PDF/A-3b"},
      {"cmyk picture",
       [](TFolium& pdf) {
         Fill(pdf, {TPdfStandard::kPdfA3b});
         // Static, so that the picture outlives this function: the document is generated only
         // after setUp has returned.
         static const std::unique_ptr<TGraphic> cmyk =
             TPicture::CreateGraphic(test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/cmyk.jpg"));
         pdf.GetDocument().GetSection(0)->AddParagraph()->AddItem(0, 0, std::make_unique<TRenderImage>(100, 50, *cmyk, false));
       },
       TErrorCode::kUnsupported, "PDF/A-3b with an sRGB output intent cannot show a CMYK picture"},
      {"pdf/ua without language", [](TFolium& pdf) { Fill(pdf, {TPdfStandard::kPdfUa1}); },
       TErrorCode::kInvalidArgument, "PDF/UA-1 needs the document's language"},
      {"pdf/ua without title",
       [](TFolium& pdf) {
         // PDF/UA-1 may stand beside one PDF/A level, unlike two PDF/A levels. The language is
         // given so that the missing title is the only conflict left.
         Fill(pdf, {TPdfStandard::kPdfUa1, TPdfStandard::kPdfA2a});
         pdf.SetLanguage("en-GB");
         // Fill has set a title, so it has to be emptied again.
         pdf.SetPdfTitle(u"");
       },
       TErrorCode::kInvalidArgument, "PDF/UA-1 needs a title, shown as the window's title"},
      {"pdf/ua picture without alternative text",
       [](TFolium& pdf) {
         Fill(pdf, {TPdfStandard::kPdfUa1});
         pdf.SetLanguage("en-GB");
         static const std::unique_ptr<TGraphic> rgb =
             TPicture::CreateGraphic(test::ReadFile(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/rgb.jpg"));
         // The image gets no alternative text. Its 100 by 50 is the size the message uses to tell
         // the user which picture is meant.
         pdf.GetDocument().GetSection(0)->AddParagraph()->AddItem(0, 0, std::make_unique<TRenderImage>(100, 50, *rgb, false));
       },
       TErrorCode::kInvalidArgument,
       "PDF/UA-1 needs an alternative text for every picture, and the picture of 100 x 50 points on page 1 has none"},
      {"pdf/ua referenced fonts",
       [](TFolium& pdf) {
         Fill(pdf, {TPdfStandard::kPdfUa1});
         pdf.SetLanguage("en-GB");
         pdf.SetEmbeddedFonts(false);
       },
       TErrorCode::kInvalidArgument, "PDF/UA-1 needs every font embedded"},
      {"pdf/ua .notdef",
       [](TFolium& pdf) {
         // The same unshowable character as in the PDF/A row, this time with only PDF/UA-1 to
         // forbid the missing-glyph box.
         Fill(pdf, {TPdfStandard::kPdfUa1}, u"a \U00020000 b");
         pdf.SetLanguage("en-GB");
       },
       TErrorCode::kFontUnavailable, "PDF/UA-1 forbids drawing the missing-glyph box (.notdef)"},
  };
  test::UseTestFonts();
  for (const TRefusal& refusal : refusals) {
    // A new document for each row, so that no setting of one conflict reaches the next.
    TFolium pdf;
    refusal.setUp(pdf);
    TStringStream stream;
    try {
      pdf.GenerateToStream(stream);
      // Reached only when nothing was thrown; the loop then goes on to the remaining rows.
      ADD_FAILURE() << refusal.name << ": generated";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), refusal.code) << refusal.name;
      EXPECT_NE(std::string(e.what()).find(refusal.says), std::string::npos) << refusal.name << ": " << e.what();
    }
  }
}

TEST(PdfStandards, AttachmentsAreCheckedWhenAdded) {
  TFolium pdf;
  EXPECT_EQ(test::ErrorCodeOf([&] { pdf.AddAttachment({"", "x", "", "", "Data", {}}); }), TErrorCode::kInvalidArgument);
  // The name is fine here; "Parent" is refused as the relationship, the field that holds "Data" or
  // "Source" elsewhere.
  EXPECT_EQ(test::ErrorCodeOf([&] { pdf.AddAttachment({"a.txt", "x", "", "", "Parent", {}}); }),
            TErrorCode::kInvalidArgument);
  pdf.AddAttachment({"a.txt", "x", "", "", "Source", {}});
  // A second file of the same name is refused even though its content differs.
  EXPECT_EQ(test::ErrorCodeOf([&] { pdf.AddAttachment({"a.txt", "y", "", "", "Source", {}}); }),
            TErrorCode::kInvalidArgument);
  // Of the four calls only one succeeded, so a refused file leaves nothing in the list.
  EXPECT_EQ(pdf.GetAttachments().size(), 1u);
  pdf.Clear();
  EXPECT_TRUE(pdf.GetAttachments().empty());
}

// The XMP packet of a file: its metadata stream is written unfiltered.
std::string XmpOf(const std::string& pdf) {
  const size_t begin = pdf.find("<?xpacket begin=");
  const std::string end = "<?xpacket end=\"w\"?>";
  const size_t stop = pdf.find(end, begin);
  // If the beginning is missing, the search for the end starts at npos and finds nothing either,
  // so both are tested together. The caller gets an empty string.
  if (begin == std::string::npos || stop == std::string::npos) return {};
  return pdf.substr(begin, stop + end.size() - begin);
}

// The text of the nodes path selects in the packet, joined by "|".
std::string XPath(const std::string& xmp, const char* path) {
  // The document, context and result are released in reverse order of declaration, so the tree
  // outlives what points into it. XML_PARSE_NONET keeps the parser off the network.
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
      xmlReadMemory(xmp.data(), static_cast<int>(xmp.size()), "xmp.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
  // A text that no check expects, so a broken packet fails each comparison and says why.
  if (!doc) return "(not well-formed)";
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext*)> context(xmlXPathNewContext(doc.get()),
                                                                      xmlXPathFreeContext);
  // XPath resolves prefixes through the context, not through the packet's own declarations, so
  // each prefix used in a path must be listed here. The xml prefix of xml:lang is predefined.
  const std::pair<const char*, const char*> spaces[] = {
      {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"}, {"dc", "http://purl.org/dc/elements/1.1/"},
      {"xmp", "http://ns.adobe.com/xap/1.0/"},                {"pdf", "http://ns.adobe.com/pdf/1.3/"},
      {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},          {"pdfaSchema", "http://www.aiim.org/pdfa/ns/schema#"},
      {"pdfaProperty", "http://www.aiim.org/pdfa/ns/property#"}, {"ex", "urn:example:archive#"},
  };
  for (const auto& [prefix, uri] : spaces)
    xmlXPathRegisterNs(context.get(), reinterpret_cast<const xmlChar*>(prefix), reinterpret_cast<const xmlChar*>(uri));
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObject*)> found(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context.get()), xmlXPathFreeObject);
  std::string text;
  // An invalid path and one that selects nothing both give an empty text.
  if (!found || !found->nodesetval) return text;
  for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
    xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
    // Two nodes "a" and "b" give "a|b", so an element written twice fails a check that expects one
    // value.
    text += (i > 0 ? "|" : "") + std::string(reinterpret_cast<const char*>(content));
    xmlFree(content);
  }
  return text;
}

TEST(PdfStandards, AnArchivalDocumentCarriesItsMetadataAndAttachment) {
  test::UseTestFonts();
  TFolium pdf;
  Fill(pdf, {TPdfStandard::kPdfA3u});
  // Starts from the options Fill has set, so the standard and the fixed date stay when the schema
  // is added.
  TPdfOptions options = pdf.GetPdfOptions();
  options.XmpSchemas = {{"Example archive schema", "urn:example:archive#", "ex",
                         {{"Shelf", "B & 7", "Text", "external", "Where the paper copy is kept"}}}};
  pdf.SetPdfOptions(options);
  // The accented name tests text beyond ASCII, and the last value is the file's date in seconds
  // since 1970, which qpdf lists below as 2023-11-14 22:13:20 UTC.
  pdf.AddAttachment({"données.csv", "month,value\n1,2\n", "text/csv", "The figures", "Data", int64_t{1700000000}});
  const std::string bytes = Generate(pdf);
  // Searching backwards from position 0 can match only at the start of the file. The bytes above
  // 127 in the second line mark the file as binary.
  EXPECT_EQ(bytes.rfind("%PDF-1.7\n%\x80\x81\x82\x83\n", 0), 0u);

  const std::string xmp = XmpOf(bytes);
  // Stops here, since without a packet every query below would fail too.
  ASSERT_FALSE(xmp.empty());
  // The information dictionary's texts and dates, escaped as XML needs.
  EXPECT_EQ(XPath(xmp, "//dc:title/rdf:Alt/rdf:li[@xml:lang='x-default']"), "Archive & <test>");
  EXPECT_EQ(XPath(xmp, "//dc:creator/rdf:Seq/rdf:li"), "Folium");
  EXPECT_EQ(XPath(xmp, "//pdf:Producer"), kFoliumProducer);
  // 09:05:07 with a bias of -60 minutes: an hour east of UT.
  EXPECT_EQ(XPath(xmp, "//xmp:CreateDate"), "2026-12-15T09:05:07+01:00");
  EXPECT_EQ(XPath(xmp, "//xmp:ModifyDate"), "2026-12-15T09:05:07+01:00");
  // The information dictionary must give the same moment as the packet, in PDF's own date form.
  EXPECT_NE(bytes.find("/CreationDate (D:20261215090507+01'00')"), std::string::npos);
  // Part "3" and conformance "U" are joined, so one comparison covers both.
  EXPECT_EQ(XPath(xmp, "//pdfaid:part") + XPath(xmp, "//pdfaid:conformance"), "3U");
  // The schema of the document's own, with its description for PDF/A.
  EXPECT_EQ(XPath(xmp, "//ex:Shelf"), "B & 7");
  EXPECT_EQ(XPath(xmp, "//pdfaSchema:namespaceURI"), "urn:example:archive#");
  EXPECT_EQ(XPath(xmp, "//pdfaProperty:name") + "/" + XPath(xmp, "//pdfaProperty:valueType"), "Shelf/Text");
  // Empty information texts are left out rather than repeated empty.
  EXPECT_EQ(bytes.find("/Keywords ()"), std::string::npos);

  const std::string path = test::ScratchFile("archival.pdf");
  // qpdf runs as a separate program and needs the document on disk.
  test::WriteFile(path, bytes);
  test::ExpectQpdfCheck(path);
  const test::TRun list = test::Run({"qpdf", "--list-attachments", "--verbose", path});
  EXPECT_NE(list.Output.find("données.csv"), std::string::npos) << list.Output;
  EXPECT_NE(list.Output.find("text/csv"), std::string::npos) << list.Output;
  EXPECT_NE(list.Output.find("D:20231114221320Z"), std::string::npos) << list.Output;
  // Reads the attachment's content back, not just its entry in the list.
  const test::TRun shown = test::Run({"qpdf", "--show-attachment=données.csv", path});
  EXPECT_EQ(shown.Output, "month,value\n1,2\n");
  EXPECT_NE(bytes.find("/AFRelationship /Data"), std::string::npos);
  EXPECT_NE(bytes.find("/AF ["), std::string::npos);
}

TEST(PdfStandards, AnArchivalDocumentIsReproducible) {
  test::UseTestFonts();
  std::string first;
  for (int run = 0; run < 2; ++run) {
    TFolium pdf;
    Fill(pdf, {TPdfStandard::kPdfA2b});
    TPdfOptions options;
    // These options are new rather than taken from the document, so the standard Fill was given
    // has to be named again.
    options.Standards = {TPdfStandard::kPdfA2b};
    // Seconds since 1970; 1766000000 is 19:33:20 UTC on 17 December 2025, and the packet writes it
    // with Z instead of an offset.
    options.Epoch = 1766000000;
    pdf.SetPdfOptions(options);
    const std::string bytes = Generate(pdf);
    EXPECT_EQ(XPath(XmpOf(bytes), "//xmp:CreateDate"), "2025-12-17T19:33:20Z");
    if (run == 0) {
      first = bytes;
      // Into the next second, so that a clock stamp anywhere in the file shows.
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    } else {
      // Every byte must match, so a random identifier would be caught as well as a time stamp.
      EXPECT_EQ(bytes, first);
    }
  }
}

}  // namespace
}  // namespace folium

// Archival documents and attached files: the level a document is asked to
// meet is checked against what it holds, and Generate adds what the level
// needs (the XMP packet, the output intent) before the objects are written.

#include <folium/pdf/standards.h>

#include <algorithm>
#include <cctype>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/object.h>

#include "pdf/structure.h"
#include "pdf/xmp.h"

namespace folium {
namespace {

struct TStandardName {
  TPdfStandard Standard;
  const char* Name;
};

// The spelling matters beyond the lookup: PdfALevelOf takes the part from character 6 and the
// conformance letter from character 7 of the PDF/A names. They are in lower case because
// ParsePdfStandard lowers its input before comparing.
constexpr TStandardName kStandardNames[] = {
    {TPdfStandard::kPdfA2b, "pdf/a-2b"}, {TPdfStandard::kPdfA2u, "pdf/a-2u"}, {TPdfStandard::kPdfA2a, "pdf/a-2a"},
    {TPdfStandard::kPdfA3b, "pdf/a-3b"}, {TPdfStandard::kPdfA3u, "pdf/a-3u"}, {TPdfStandard::kPdfA3a, "pdf/a-3a"},
    {TPdfStandard::kPdfUa1, "pdf/ua-1"},
};

// A stream written as it is: the XMP packet stays readable to tools that do
// not decode PDF filters, as archival documents require.
class TPdfPlainStream : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
  // The length is added just before the dictionary is printed, when the content is complete. It
  // does not count the line break before "endstream", which is not part of the data.
  void PrintFull() override {
    Add("Length", GetContext()->NewInteger(Size()));
    TPdfDictionary::PrintFull();
    GetContext()->Writeln(" stream");
    GetContext()->Write(GetData());
    GetContext()->Write("\nendstream");
  }
};

// Compared with case, and written as they are as the AFRelationship name.
constexpr const char* kRelationships[] = {"Source", "Data", "Alternative", "Supplement", "Unspecified"};

// A file name as the byte string /F: its ASCII characters, any other one as "_".
std::string AsciiFileName(std::u16string_view name) {
  std::string bytes;
  // Works on UTF-16 units, so a character outside the basic plane gives two underscores.
  // "Übersicht.pdf" becomes "_bersicht.pdf"; the /UF entry carries the real name.
  for (const char16_t c : name) bytes += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '_';
  return bytes;
}

}  // namespace

// Accepts any case and an omitted prefix: "A-2B" becomes "a-2b", then "pdf/a-2b". Blanks are not
// trimmed, so a name with a space around it is refused.
TPdfStandard ParsePdfStandard(std::string_view name) {
  std::string lower;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be.
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("pdf/", 0) != 0) lower.insert(0, "pdf/");
  for (const TStandardName& known : kStandardNames)
    if (lower == known.Name) return known.Standard;
  // Quotes at most 40 characters of the name, so a long wrong argument does not flood the message.
  throw EFolium(TErrorCode::kInvalidArgument,
                "Unknown standard \"" + std::string(name.substr(0, 40)) +
                    "\": Folium knows pdf/a-2b, pdf/a-2u, pdf/a-2a, pdf/a-3b, pdf/a-3u, pdf/a-3a and pdf/ua-1");
}

// Splits at commas and skips empty items: "a-2b,,ua-1" gives two standards. The order is kept and
// repetitions are not removed; one unknown name makes the whole call throw.
std::vector<TPdfStandard> ParsePdfStandards(std::string_view list) {
  std::vector<TPdfStandard> standards;
  while (!list.empty()) {
    // Without a comma, find returns npos and the minimum turns it into the rest's length. The same
    // limit on remove_prefix below ends the loop: the last item "ua-1" removes 4 characters, not
    // 5.
    const size_t comma = std::min(list.find(','), list.size());
    if (comma > 0) standards.push_back(ParsePdfStandard(list.substr(0, comma)));
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return standards;
}

std::string PdfStandardName(TPdfStandard standard) {
  for (const TStandardName& known : kStandardNames)
    if (known.Standard == standard) return known.Name;
  return "?";
}

// Combines the standards into the one PDF/A level they name, and leaves the default level when
// there is none, which callers recognise by Part being 0. "pdf/a-3u" gives Part 3, Conformance 'U'
// and the name "PDF/A-3u".
TPdfALevel PdfALevelOf(const std::vector<TPdfStandard>& standards) {
  TPdfALevel level;
  for (const TPdfStandard standard : standards) {
    if (standard == TPdfStandard::kPdfUa1) continue;  // not a PDF/A level
    const std::string name = PdfStandardName(standard);
    // Naming the same level twice is harmless; two different ones are refused, even if one might
    // include the other.
    if (level.Part != 0 && level.Name != "PDF/A-" + name.substr(6))
      throw EFolium(TErrorCode::kInvalidArgument,
                    "A document meets one PDF/A level; it was asked for " + level.Name + " and PDF/A-" + name.substr(6));
    level.Part = name[6] - '0';
    level.Conformance = static_cast<char>(std::toupper(static_cast<unsigned char>(name[7])));
    level.Name = "PDF/A-" + name.substr(6);
  }
  return level;
}

namespace {

// Whether a standard asked for needs a tagged document.
bool NeedsTagging(const std::vector<TPdfStandard>& standards) {
  return std::any_of(standards.begin(), standards.end(), [](TPdfStandard standard) {
    return standard == TPdfStandard::kPdfA2a || standard == TPdfStandard::kPdfA3a || standard == TPdfStandard::kPdfUa1;
  });
}

}  // namespace

// Sets FLevel, FUniversalAccess and FStructure, on which WriteStructure and WriteStandards base
// their work, so it has to run before them. It refuses what the options alone show to be
// impossible; the title, the fonts and the pictures are checked when the document is complete.
void TPdfContext::CheckStandards(int32_t KeyLength) {
  FLevel = PdfALevelOf(FOptions.Standards);
  FUniversalAccess = std::find(FOptions.Standards.begin(), FOptions.Standards.end(), TPdfStandard::kPdfUa1) !=
                     FOptions.Standards.end();
  // The structure exists if tagging was asked for or a standard needs it. A null FStructure is
  // what tells WriteStructure that the document is untagged.
  if (FOptions.Tagged || NeedsTagging(FOptions.Standards)) FStructure = std::make_unique<TPdfStructure>(*this);
  if (FUniversalAccess && FOptions.Language.empty())
    throw EFolium(TErrorCode::kInvalidArgument,
                  "PDF/UA-1 needs the document's language, and the document names none: set its language "
                  "(such as \"en-GB\")");
  // A key length of 0 stands for no encryption. PDF/UA-1 alone does not bring this error, since it
  // leaves Part at 0.
  if (FLevel.Part != 0 && KeyLength != 0)
    throw EFolium(TErrorCode::kInvalidArgument,
                  FLevel.Name + " forbids encryption, and the document is to be protected with a " +
                      std::to_string(KeyLength) + "-bit key: ask for one or the other");
}

// Checks the name, the relationship and duplicates before creating any object, so a refused file
// adds nothing to the document. The file's description is then kept in FAttachments until
// WriteStandards links it to the catalog.
void TPdfContext::AddAttachment(const TPdfAttachment& attachment) {
  if (attachment.Name.empty()) throw EFolium(TErrorCode::kInvalidArgument, "An attached file needs a name");
  if (std::find(std::begin(kRelationships), std::end(kRelationships), attachment.Relationship) ==
      std::end(kRelationships))
    throw EFolium(TErrorCode::kInvalidArgument,
                  "The attached file \"" + attachment.Name + "\" has the relationship \"" + attachment.Relationship +
                      "\"; it must be Source, Data, Alternative, Supplement or Unspecified");
  // The names become the keys of the name tree, where a key can stand for one file only. They are
  // compared byte by byte, so names differing in case are two files.
  for (const auto& [name, filespec] : FAttachments)
    if (name == attachment.Name)
      throw EFolium(TErrorCode::kInvalidArgument, "Two attached files are named \"" + attachment.Name + "\"");
  const std::u16string name = Utf8ToWide(attachment.Name);
  // Without a time of its own the file takes the document's date.
  const TPdfDateTime modified = attachment.Modified ? PdfDateTimeFromEpoch(*attachment.Modified) : DocumentDate();
  TPdfStream* file = NewStream({"Type", "EmbeddedFile"});
  file->Add("Subtype", NewName(attachment.MimeType.empty() ? "application/octet-stream" : attachment.MimeType));
  file->Add("Params", NewDictionary({"Size", static_cast<int32_t>(attachment.Data.size()), "ModDate",
                                     PdfDateText(modified)}));
  file->Write(attachment.Data);
  TPdfDictionary* filespec = NewDictionary({"Type", "Filespec"});
  filespec->Add("F", NewString(AsciiFileName(name)));
  filespec->Add("UF", NewText(name));
  if (!attachment.Description.empty()) filespec->Add("Desc", NewText(Utf8ToWide(attachment.Description)));
  filespec->Add("AFRelationship", NewName(attachment.Relationship));
  // Both entries lead to the same stream: F for readers that know the plain name, UF for those
  // that use the Unicode one.
  filespec->Add("EF", NewDictionary({"F", file, "UF", file}));
  // WriteStandards puts this dictionary into two arrays, the name tree's and the catalog's AF, and
  // both must mean the same object.
  filespec->GetRef();
  FAttachments.emplace_back(attachment.Name, filespec);
}

// Adds the language and the title setting, makes the PDF/UA-1 checks that need the finished
// document, and writes the tag tree last. A document that fails a check throws before the tree is
// built.
void TPdfContext::WriteStructure(bool embedded) {
  if (!FStructure) return;
  if (!FOptions.Language.empty()) FCatalog->Add("Lang", NewText(Utf8ToWide(FOptions.Language)));
  // Works on a dictionary already in the catalog; if there is none, the setting is left out.
  if (auto* preferences = dynamic_cast<TPdfDictionary*>(FCatalog->GetItems("ViewerPreferences")))
    preferences->Add("DisplayDocTitle", NewBoolean(true));
  if (FUniversalAccess) {
    const auto title = std::find_if(FInfoTexts.begin(), FInfoTexts.end(),
                                    [](const auto& text) { return text.first == "Title"; });
    if (title == FInfoTexts.end() || title->second.empty())
      throw EFolium(TErrorCode::kInvalidArgument,
                    "PDF/UA-1 needs a title, shown as the window's title, and the document has none: give it one");
    if (!embedded)
      throw EFolium(TErrorCode::kInvalidArgument,
                    "PDF/UA-1 needs every font embedded, and the document is to refer to its fonts by name: turn "
                    "font embedding on");
    // The check recognises the font manager's warning by its first words. If that wording changes,
    // this test and its twin in WriteStandards must change too, or missing glyphs pass unnoticed.
    for (const std::string& warning : FFonts->Warnings())
      if (warning.rfind("No installed font can show", 0) == 0)
        throw EFolium(TErrorCode::kFontUnavailable,
                      "PDF/UA-1 forbids drawing the missing-glyph box (.notdef): " + warning);
    const std::vector<std::string> figures = FStructure->FiguresWithoutAlt();
    // Names the first picture and counts the others: with three found, the message ends in "(nor 2
    // more)".
    if (!figures.empty())
      throw EFolium(TErrorCode::kInvalidArgument,
                    "PDF/UA-1 needs an alternative text for every picture, and " + figures.front() +
                        " has none" +
                        (figures.size() > 1 ? " (nor " + std::to_string(figures.size() - 1) + " more)" : ""));
  }
  FStructure->Write(FCatalog);
}

// Works from the general to the strict: attachments are linked whatever the level, PDF/UA-1 alone
// then needs just the metadata, and the remaining steps are for PDF/A. Those check first, then
// adjust fonts and annotations, and add the metadata and the output intent at the end.
void TPdfContext::WriteStandards(TPdfDictionary* resources, bool embedded) {
  if (!FAttachments.empty()) {
    // Part 0, meaning no PDF/A level, and part 3 let the files through.
    if (FLevel.Part == 2)
      throw EFolium(TErrorCode::kInvalidArgument,
                    FLevel.Name + " allows no attached files but archival PDF documents, and the document carries \"" +
                        FAttachments.front().first + "\": ask for PDF/A-3 to attach files");
    // The name tree's keys in byte order, as name trees keep them.
    std::vector<std::pair<std::string, TPdfDictionary*>> sorted = FAttachments;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TPdfArray* names = NewArray();
    TPdfArray* associated = NewArray();
    // The tree's array alternates key and value, while the AF array holds the values alone.
    for (const auto& [name, filespec] : sorted) {
      names->Add(NewText(Utf8ToWide(name)));
      names->Add(filespec);
      associated->Add(filespec);
    }
    FCatalog->Add("Names", NewDictionary({"EmbeddedFiles", NewDictionary({"Names", names})}));
    FCatalog->Add("AF", associated);
  }
  if (FLevel.Part == 0 && !FUniversalAccess) return;
  if (FLevel.Part == 0) {
    WriteMetadata();
    return;
  }

  if (!embedded)
    throw EFolium(TErrorCode::kInvalidArgument,
                  FLevel.Name + " needs every font embedded, and the document is to refer to its fonts by name: "
                                "turn font embedding on");
  for (const std::string& warning : FFonts->Warnings())
    if (warning.rfind("No installed font can show", 0) == 0)
      throw EFolium(TErrorCode::kFontUnavailable,
                    FLevel.Name + " forbids drawing the missing-glyph box (.notdef): " + warning);

  // The output intent is sRGB: a CMYK picture would need a CMYK one.
  for (int32_t i = 0; i < FXObjects->Count(); ++i)
    if (auto* image = dynamic_cast<TPdfDictionary*>(FXObjects->GetItems(i));
        image && image->GetItems("ColorSpace") && image->GetItems("ColorSpace")->GetStringContent() == "/DeviceCMYK")
      throw EFolium(TErrorCode::kUnsupported,
                    FLevel.Name + " with an sRGB output intent cannot show a CMYK picture: convert it to RGB first");

  // The simple TrueType fonts name their glyphs in Differences over the
  // standard encoding a non-symbolic font needs.
  if (auto* fonts = dynamic_cast<TPdfDictionary*>(resources->GetItems("Font"))) {
    for (const auto& [key, value] : fonts->FDict) {
      auto* font = dynamic_cast<TPdfDictionary*>(value);
      // A font with CharProcs is a Type 3 font, which draws its glyphs itself and needs no base
      // encoding.
      if (font == nullptr || font->GetItems("CharProcs") != nullptr) continue;
      // Composite fonts name their encoding or use a stream, not a plain dictionary, so the cast
      // to a dictionary is meant for the simple fonts.
      if (auto* encoding = dynamic_cast<TPdfDictionary*>(font->GetItems("Encoding")))
        encoding->Add("BaseEncoding", NewName("WinAnsiEncoding"));
    }
  }
  // Every annotation is printed (links carry no appearance of their own).
  for (int32_t i = 0; i < FPages->Count(); ++i) {
    auto* page = dynamic_cast<TPdfDictionary*>(FPages->GetItems(i));
    auto* annots = page != nullptr ? dynamic_cast<TPdfArray*>(page->GetItems("Annots")) : nullptr;
    if (annots == nullptr) continue;
    // An annotation that already has flags keeps them; the others get 4, the Print flag.
    for (int32_t k = 0; k < annots->Count(); ++k)
      if (auto* annot = dynamic_cast<TPdfDictionary*>(annots->GetItems(k)); annot && !annot->GetItems("F"))
        annot->Add("F", NewInteger(4));
  }

  WriteMetadata();

  // N is the number of colour components of the profile, three for RGB.
  TPdfStream* profile = NewStream({"N", 3});
  profile->Write(SrgbIccProfile());
  FCatalog->Add("OutputIntents",
                NewArray({NewDictionary({"Type", "OutputIntent", "S", "GTS_PDFA1", "OutputConditionIdentifier",
                                         "(sRGB IEC61966-2.1", "Info", "(sRGB IEC61966-2.1",
                                         "DestOutputProfile", profile})}));
}

// Fills the XMP packet from the same texts and date as the information dictionary, because PDF/A
// wants the two to agree. It must come after the information texts have been set.
void TPdfContext::WriteMetadata() {
  // The information dictionary keeps only what the XMP packet repeats.
  std::erase_if(FDocInfo->FDict, [](const std::pair<std::string, TPdfObject*>& entry) {
    // The content of a string object starts with "(", so this mark alone is an empty text. The XMP
    // packet has nothing to match such an entry.
    return entry.second->GetStringContent() == "(";
  });
  TXmpContent xmp;
  // Returns an empty text for a key that was not set.
  const auto text = [this](const char* key) {
    for (const auto& [name, value] : FInfoTexts)
      if (name == key) return WideToUtf8(value);
    return std::string();
  };
  xmp.Title = text("Title");
  xmp.Author = text("Author");
  xmp.Subject = text("Subject");
  xmp.Keywords = text("Keywords");
  xmp.Creator = text("Creator");
  xmp.Producer = text("Producer");
  // The date is stored before use, so the dictionary and the packet show one moment instead of two
  // readings of the clock.
  if (!FDocDate) {
    // A document made without information texts still dates its packet.
    FDocDate = DocumentDate();
    FDocInfo->Add({"CreationDate", PdfDateText(*FDocDate), "ModDate", PdfDateText(*FDocDate)});
  }
  xmp.Created = xmp.Modified = *FDocDate;
  xmp.Level = FLevel;
  xmp.Schemas = FOptions.XmpSchemas;
  // The claim to meet PDF/UA-1 is itself a property in the packet. It comes with its schema's
  // description and is added behind the schemas from the options.
  if (FUniversalAccess)
    xmp.Schemas.push_back(TXmpSchema{"PDF/UA identification schema",
                                     "http://www.aiim.org/pdfua/ns/id/",
                                     "pdfuaid",
                                     {TXmpProperty{"part", "1", "Integer", "internal",
                                                   "Indicates, which part of ISO 14289 standard is followed"}}});
  TPdfStream* metadata = New<TPdfPlainStream>();
  metadata->Add({"Type", "Metadata", "Subtype", "XML"});
  metadata->Write(XmpPacket(xmp));
  FCatalog->Add("Metadata", metadata);
}

}  // namespace folium

#pragma once
// TFolium: the library's component. Set its page settings, information texts,
// font embedding and protection, fill its document (header, body sections,
// footer) and bookmark tree, then generate the PDF into a stream, a file or a
// string. A generation consumes the document and the bookmarks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <folium/component/contents_item.h>
#include <folium/component/document.h>
#include <folium/component/page_info.h>
#include <folium/component/watermark.h>
#include <folium/export.h>
#include <folium/pdf/options.h>

namespace folium {

class TStream;
class TFontManager;
class TTextMeasurer;

// RC4 with 40-bit or 128-bit keys (passwords of Windows-1252 characters), or
// AES-256 (any Unicode password).
enum TFoliumSecurityMode : uint8_t { secDisabled, sec40bit, sec128bit, sec256bit };

enum TFoliumSecurityOption : uint8_t { secPrint, secExtraction, secModify };

// A set of TFoliumSecurityOption (bits 0 to 2).
class FOLIUM_API TFoliumSecurityOptions {
 public:
  constexpr TFoliumSecurityOptions() noexcept = default;
  constexpr TFoliumSecurityOptions(std::initializer_list<TFoliumSecurityOption> options) noexcept {
    for (auto o : options) Include(o);
  }
  constexpr bool Contains(TFoliumSecurityOption o) const noexcept { return (FBits >> o) & 1u; }
  constexpr TFoliumSecurityOptions& Include(TFoliumSecurityOption o) noexcept {
    FBits = static_cast<uint8_t>(FBits | (1u << o));
    return *this;
  }
  constexpr TFoliumSecurityOptions& Exclude(TFoliumSecurityOption o) noexcept {
    FBits = static_cast<uint8_t>(FBits & ~(1u << o));
    return *this;
  }
  constexpr uint8_t Bits() const noexcept { return FBits; }
  friend constexpr bool operator==(TFoliumSecurityOptions, TFoliumSecurityOptions) = default;

 private:
  uint8_t FBits = 0;
};

// The permission value P of the options.
FOLIUM_API int32_t PermissionValue(TFoliumSecurityOptions options) noexcept;

// The "Producer" of every document.
inline constexpr const char* kFoliumProducer = "Folium Suite 2.0.0.0";

class FOLIUM_API TFolium {
 public:
  TFolium();
  TFolium(const TFolium&) = delete;
  TFolium& operator=(const TFolium&) = delete;
  ~TFolium();

  bool GetEmbeddedFonts() const noexcept { return FEmbedded; }
  void SetEmbeddedFonts(bool Value) noexcept { FEmbedded = Value; }
  const std::u16string& GetFileName() const noexcept { return FFileName; }
  void SetFileName(std::u16string Value) { FFileName = std::move(Value); }
  // The component keeps its own page settings; assigning copies the values.
  TFoliumPageInfo& GetPageInfo() noexcept { return *FPageInfo; }
  void SetPageInfo(const TFoliumPageInfo& Value) noexcept { Value.AssignTo(*FPageInfo); }

  const std::u16string& GetPdfAuthor() const noexcept { return FAuthor; }
  void SetPdfAuthor(std::u16string Value) { FAuthor = std::move(Value); }
  const std::u16string& GetPdfTitle() const noexcept { return FTitle; }
  void SetPdfTitle(std::u16string Value) { FTitle = std::move(Value); }
  const std::u16string& GetPdfCreator() const noexcept { return FCreator; }
  void SetPdfCreator(std::u16string Value) { FCreator = std::move(Value); }
  const std::u16string& GetPdfSubject() const noexcept { return FSubject; }
  void SetPdfSubject(std::u16string Value) { FSubject = std::move(Value); }
  const std::u16string& GetPdfKeywords() const noexcept { return FKeywords; }
  void SetPdfKeywords(std::u16string Value) { FKeywords = std::move(Value); }

  TFoliumSecurityMode GetSecurity() const noexcept { return FSecurity; }
  void SetSecurity(TFoliumSecurityMode Value) noexcept { FSecurity = Value; }
  const std::u16string& GetSecurityUserPassword() const noexcept { return FUserPassword; }
  void SetSecurityUserPassword(std::u16string Value) { FUserPassword = std::move(Value); }
  const std::u16string& GetSecurityOwnerPassword() const noexcept { return FOwnerPassword; }
  void SetSecurityOwnerPassword(std::u16string Value) { FOwnerPassword = std::move(Value); }
  TFoliumSecurityOptions GetSecurityOptions() const noexcept { return FSecurityOptions; }
  void SetSecurityOptions(TFoliumSecurityOptions Value) noexcept { FSecurityOptions = Value; }
  // Where the documents take their file identifier and date from (by
  // default the random source and the clock); fixed sources give the same
  // bytes for the same document every time.
  const TPdfOptions& GetPdfOptions() const noexcept { return FPdfOptions; }
  void SetPdfOptions(TPdfOptions options) { FPdfOptions = std::move(options); }
  // The watermark of every page (none while empty).
  const TFoliumWatermark& GetWatermark() const noexcept { return FWatermark; }
  void SetWatermark(TFoliumWatermark watermark) { FWatermark = std::move(watermark); }
  // The watermark of the pages of body section Index (0-based), in place of
  // the document's; an empty one leaves that section's pages unmarked.
  void SetSectionWatermark(int32_t Index, TFoliumWatermark watermark) {
    FSectionWatermarks[Index] = std::move(watermark);
  }

  // Files the documents carry attached (see TPdfAttachment), in the order
  // added; they stay until ClearAttachments or Clear. AddAttachment checks
  // the name and relationship as the generation would (EFolium).
  void AddAttachment(TPdfAttachment attachment);
  const std::vector<TPdfAttachment>& GetAttachments() const noexcept { return FAttachments; }
  void ClearAttachments() noexcept { FAttachments.clear(); }

  // The document, started with the current page settings when it has no
  // table or when the page width changed since it was started (which
  // discards its content).
  TFoliumDocument& GetDocument();
  // The root of the bookmark tree (its own title is not shown).
  TFoliumContentsItem& GetContents() noexcept { return *FContents; }

  // Writes the PDF into stream, replacing what it held.
  void GenerateToStream(TStream& stream);
  // Writes the PDF into FileName. The file is written beside the target under
  // a temporary name and renamed over it only when the generation succeeded,
  // so a failed generation leaves an existing file as it was. A FileName that
  // is a symbolic link stays one: the file it leads to is replaced; a link
  // that leads to no file is refused. A pipe or a character device (a
  // terminal, /dev/null) is written in place; a folder, a socket or a block
  // device is refused. While the temporary file exists it is listed for
  // RemoveTemporaryFiles (<folium/platform/temporary_files.h>).
  void GenerateToFile();
  // Documents longer than memory holds: build fills this object's document
  // (text, tables with row sources, bookmarks, section watermarks) as it
  // would be filled before GenerateToStream, and is called twice. The first
  // document is cut into pages only to count them and to find the pages of
  // its anchors, each page freed once cut; the second is cut again and each
  // page drawn, moved out of memory into a temporary file and freed as soon
  // as it is cut. Both must be the same document: a row source is made anew
  // by each call, so its rows are read twice. Throws EFolium (kMisuse) when
  // the two documents give different numbers of pages.
  using TBuild = std::function<void(TFolium&)>;
  void GenerateToStream(TStream& stream, const TBuild& build);
  // GenerateToFile with a document made by build, as GenerateToStream(stream, build).
  void GenerateToFile(const TBuild& build);
  // The PDF's bytes, each decoded through the 8-bit code page.
  std::u16string GenerateToString();
  // Empties the document, the bookmark tree and the attached files.
  void Clear();

  // What the last generation could not render as asked and went on without
  // (characters no installed font can show, damaged font files passed over,
  // font families not installed and stood in for), one message each, in the
  // order met. Empty before the first generation.
  const std::vector<std::string>& GetWarnings() const noexcept { return FWarnings; }
  // Strict generation fails instead of writing a document that has warnings:
  // EFolium (TErrorCode::kFontUnavailable) with the first warning, the stream
  // or file left without the document, GetWarnings() listing them all. The
  // document is laid out in memory first, then written. Off by default.
  bool GetStrict() const noexcept { return FStrict; }
  void SetStrict(bool value) noexcept { FStrict = value; }

  // The document's language, a BCP 47 tag such as "en-US" or "de-DE", for
  // text whose font names none (TFont::SetLanguage); empty by default. Set it
  // before adding text: text is hyphenated as it is added, and takes the
  // document's language when it is added to the document's tree (a table
  // filled before it is placed in the document takes its fonts' languages).
  const std::string& GetLanguage();
  void SetLanguage(std::string value);
  // Whether left-aligned and justified paragraphs are hyphenated where their
  // language has hyphenation patterns installed (Debian's hyphen-* packages);
  // on by default, so a document with a language is hyphenated. A paragraph
  // can refuse it (TRenderSequence::SetHyphenation).
  bool GetHyphenation();
  void SetHyphenation(bool value);

 private:
  // The document's font set (logical fonts, used characters, subsets), made
  // afresh when the process's registry was filled again.
  TFontManager& Fonts();
  // What the document's text is measured with: over Fonts().
  TTextMeasurer& Measurer();

  // GenerateToStream without the strict check.
  void Generate(TStream& stream, const TBuild* build);

  std::unique_ptr<TFontManager> FFonts;
  std::unique_ptr<TTextMeasurer> FMeasurer;
  bool FStrict = false;
  bool FEmbedded = true;
  std::u16string FFileName;
  std::unique_ptr<TFoliumPageInfo> FPageInfo;
  std::u16string FAuthor, FTitle, FCreator, FSubject, FKeywords;
  TFoliumSecurityMode FSecurity = secDisabled;
  std::u16string FUserPassword, FOwnerPassword;
  TFoliumSecurityOptions FSecurityOptions;
  TPdfOptions FPdfOptions;
  TFoliumWatermark FWatermark;
  std::map<int32_t, TFoliumWatermark> FSectionWatermarks;
  std::unique_ptr<TFoliumDocument> FDocument;
  std::unique_ptr<TFoliumContentsItem> FContents;
  std::vector<std::string> FWarnings;
  std::vector<TPdfAttachment> FAttachments;
};

}  // namespace folium

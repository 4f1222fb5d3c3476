#pragma once
// One PDF document under construction: it numbers the objects, hands out
// pages and writes the whole file in one forward pass with Generate.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include <folium/core/name_less.h>
#include <folium/core/types.h>
#include <folium/export.h>
#include <folium/pdf/object.h>
#include <folium/pdf/options.h>
#include <folium/pdf/permissions.h>
#include <folium/pdf/standards.h>

namespace folium {

class TStream;
class TPdfPage;
class TFont;
class TLogicalFont;
class TMD5;
class TPdfStructure;

// The information dictionary's date text: (D:yyyymmddhhnnss+HH'MM' as bytes after "(".
FOLIUM_API std::string PdfDateText(const TPdfDateTime& t);

class FOLIUM_API TPdfContext {
 public:
  // width and height in points; KeyLength in bits: 0 (no encryption), 40 or
  // 128 (RC4) or 256 (AES-256); ACL the permission value P. Byte-string
  // passwords are text in the 8-bit code page. With RC4 a UTF-16 password
  // must fit that code page (EFolium otherwise); with AES-256 any password
  // that SASLprep accepts serves.
  //
  // A reproducible document (see TPdfOptions) that is protected sets up its
  // encryption in Generate, once its content is known: GetCrypt and
  // GetEncryptKey are empty until then.
  //
  // The new context becomes its thread's current one (what the static
  // TPdfObject factories use) until it ends; then the context that was
  // current before it is current again.
  TPdfContext(TStream* stream, int32_t width, int32_t height, int32_t KeyLength, int32_t ACL,
              std::string_view OwnerPassword, std::string_view UserPassword, const TPdfOptions& options = {});
  TPdfContext(TStream* stream, int32_t width, int32_t height, int32_t KeyLength, int32_t ACL,
              std::u16string_view OwnerPassword, std::u16string_view UserPassword,
              const TPdfOptions& options = {});
  TPdfContext(const TPdfContext&) = delete;
  TPdfContext& operator=(const TPdfContext&) = delete;
  ~TPdfContext();

  // Typed factories: objects owned by this document.
  // A name: "/" and the bytes of name; a byte outside "!" to "~", and each of
  // # ( ) < > [ ] { } / %, is written as # and two hexadecimal digits.
  TPdfObject* NewName(std::string_view name);
  // A string of bytes, escaped or in hexadecimal as needed and encrypted when
  // the document is protected.
  TPdfObject* NewString(std::string_view bytes);
  // A text string: printable ASCII keeps its bytes, any other text is UTF-16BE
  // after the byte-order mark.
  TPdfObject* NewText(std::u16string_view text);
  TPdfObject* NewInteger(int32_t value);
  TPdfObject* NewReal(double value);
  TPdfObject* NewBoolean(bool value);
  // Containers, filled as TPdfArray::Add and TPdfDictionary::Add fill them
  // from a list (a text element is a name, a boolean or, after "(", a string).
  TPdfArray* NewArray(std::initializer_list<TPdfArg> items = {});
  TPdfDictionary* NewDictionary(std::initializer_list<TPdfArg> entries = {});
  TPdfStream* NewStream(std::initializer_list<TPdfArg> entries = {});
  // An object of a derived kind (a page, an image) owned by this document.
  template <class T, class... Args>
  T* New(Args&&... args) {
    return TPdfObject::New<T>(*this, std::forward<Args>(args)...);
  }

  void AddObj(std::unique_ptr<TPdfObject> obj);
  // The object number of obj (1-based), numbering it when it has none.
  int32_t AddRef(TPdfObject* obj);
  void Write(std::string_view value);
  void Writeln(std::string_view value);

  // Adds a page of the document's page size and returns its content stream.
  TPdfPage* AddPage();
  // Adds a page of size (points, width and height) instead.
  TPdfPage* AddPage(TPoint size);
  // Moves the current page, once it is drawn, out of memory into the
  // document's temporary file (see TPdfPage::Park): Generate reads it back
  // when it writes it, to the same bytes. Nothing more may be drawn on it.
  void ParkPage();
  // Writes the recorded words of a page read back from the temporary file
  // into its content, as Generate writes every other page's.
  void MergePageText(TPdfPage& page);
  // The information texts. Byte strings are text in the 8-bit code page; the
  // UTF-16 form carries any character.
  void SetDocInfo(std::string_view Producer, std::string_view Creator, std::string_view Title,
                  std::string_view Author, std::string_view Subject, std::string_view Keywords);
  void SetDocInfo(std::u16string_view Producer, std::u16string_view Creator, std::u16string_view Title,
                  std::u16string_view Author, std::u16string_view Subject, std::u16string_view Keywords);
  // Writes the whole file; AEmbedded asks for embedded font subsets. A
  // document asked to meet a PDF/A level gets what the level needs and is
  // refused (EFolium naming the conflict) when it holds what the level forbids.
  void Generate(bool AEmbedded);
  // Carries a file inside the document (see TPdfAttachment); EFolium for a
  // nameless file, an unknown relationship or a name already attached.
  void AddAttachment(const TPdfAttachment& attachment);
  // The PDF/A level the document is to meet (a Part of 0: none).
  const TPdfALevel& GetPdfALevel() const noexcept { return FLevel; }
  // The structure tree a tagged document collects while it is drawn; null
  // when the document is not tagged.
  TPdfStructure* Structure() const noexcept { return FStructure.get(); }
  // Whether the document is to meet PDF/UA-1.
  bool GetUniversalAccess() const noexcept { return FUniversalAccess; }
  // The document's language (TPdfOptions::Language).
  const std::string& GetLanguage() const noexcept { return FOptions.Language; }

  // Makes font the current text font: selects it in the font registry and
  // takes its colour, em height and baseline for the words added next.
  void SetFont(const TFont& Font);
  // Width of str in the current text font, in points (records its characters as used).
  int32_t StringWidth(std::u16string_view str);
  // Adds a link annotation to the current page: Bounds (left, top, right,
  // bottom, points from the top-left corner) opens Link when it is an address
  // ("scheme://..." or "mailto:...") and jumps to the anchor named Link otherwise.
  // Returns the annotation.
  TPdfDictionary* SetLink(std::string_view Link, const TRect& Bounds);
  // The destination array of a link name, shared by every link and bookmark
  // to it; empty until the anchor is drawn. Names ignore letter case.
  TPdfArray* GetLinkData(std::string_view Name);
  // Registers the anchor named Link at (x, y) points on the current page: the
  // destination of the links and bookmarks to it. The first anchor of a name
  // wins.
  void ResolveLink(std::string_view Link, int32_t x, int32_t y);
  // Records the page (1-based) of the anchor named Link, known before the
  // pages are drawn, for page references to it. The first record of a name wins.
  void SetLinkPageNumber(std::string_view Link, int32_t Page);
  // Page number recorded for the anchor named Link, 0 when there is none.
  int32_t GetLinkPageNumber(std::string_view Link) const;
  // Appends a bookmark at nesting level Level (0 = top level) leading to Link.
  // A byte-string Title is text in the 8-bit code page.
  void AddContentsLink(std::string_view Title, std::string_view Link, int32_t Level);
  void AddContentsLink(std::u16string_view Title, std::string_view Link, int32_t Level);

  // Em height (points) and baseline offset (points) of the current text font.
  int32_t GetCurFontHeight() const noexcept { return FCurFontHeight; }
  // The size the current text font is written at, hundredths of a point: the
  // em height with its fraction (TextSize).
  int32_t GetCurFontSize() const noexcept { return FCurFontSize; }
  int32_t GetCurFontBaseLine() const noexcept { return FCurFontBaseLine; }
  // The current font's letter spacing, hundredths of a point.
  int32_t GetCurCharSpacing() const noexcept { return FCurCharSpacing; }

  int32_t GetPageWidth() const noexcept { return FPageSize.x; }
  int32_t GetPageHeight() const noexcept { return FPageSize.y; }
  TPdfPage* GetPage() const noexcept { return FCurContent; }
  TPdfDictionary* GetCurPage() const noexcept { return FCurPage; }
  int32_t GetCurTextColor() const noexcept { return FCurTextColor; }
  void SetCurTextColor(int32_t color) noexcept { FCurTextColor = color; }

  TPdfDictionary* GetCatalog() const noexcept { return FCatalog; }
  TPdfDictionary* GetDocInfo() const noexcept { return FDocInfo; }
  TPdfDictionary* GetPageTree() const noexcept { return FPageTree; }
  TPdfArray* GetPages() const noexcept { return FPages; }
  TPdfArray* GetXObjects() const noexcept { return FXObjects; }
  // Tiling patterns shared by every page, named P1, P2, ... in the resources.
  // The number of the pattern registered under key; make builds it the first
  // time the key is asked for.
  int32_t PatternNumber(const std::string& key, const std::function<TPdfObject*()>& make);
  // The name (GS1, GS2, ...) of a graphics state of the pages' resources that
  // paints with the given opacity (0 to 1, fill and stroke alike); one state
  // per opacity. A document that uses one is written as PDF 1.4 at least.
  std::string OpacityState(double opacity);
  TPdfDictionary* GetTrailer() const noexcept { return FTrailer; }
  // The encryption dictionary, or null when the document is not protected.
  TPdfDictionary* GetCrypt() const noexcept { return FCrypt; }
  // The document key; empty when the document is not protected.
  const std::string& GetEncryptKey() const noexcept { return FEncryptKey; }
  // Whether the document is protected with AES-256 rather than RC4.
  bool GetAesEncryption() const noexcept { return FAes; }
  // The data of a string or stream of object number objNum, encrypted with the
  // document key by the document's cipher.
  std::string EncryptData(std::string_view data, int32_t objNum) const;
  // The 16-byte file identifier (of a reproducible document whose identifier
  // comes from its content: known once Generate has written it).
  const std::string& GetFileId() const noexcept { return FFileId; }
  // The moment of a reproducible document (TPdfOptions::Epoch, or
  // SOURCE_DATE_EPOCH); none for any other.
  std::optional<int64_t> GetEpoch() const noexcept { return FEpoch; }
  int32_t IndirectCount() const noexcept { return static_cast<int32_t>(FIndirects.size()); }
  // Writes obj (an indirect dictionary or array, never a stream) into a
  // compressed object stream, unless the document is protected; the file then
  // ends with a cross-reference stream and says PDF 1.5 at least. A tagged
  // document's structure tree goes out so.
  void Pack(TPdfObject* obj) { FPackable.push_back(obj); }
  // The font set the document's text is measured with and embedded from.
  TFontManager& GetFonts() const noexcept { return *FFonts; }

 private:
  // Passwords as the chosen security handler hashes them.
  struct TPasswords {
    std::string Owner, User;
  };
  TPdfContext(TStream* stream, int32_t width, int32_t height, int32_t KeyLength, int32_t ACL,
              const TPasswords& passwords, const TPdfOptions& options);
  // Builds the encryption dictionary and the document key; secret, when not
  // empty, stands in for the random source of AES-256.
  void SetUpEncryption(int32_t KeyLength, int32_t ACL, const TPasswords& passwords, std::string_view secret = {});
  // SHA-256 over every object of the document as it will be written, before
  // any is written: kinds, values, keys, links and stream data.
  std::string ContentDigest() const;
  // Gives the trailer's identifier entries the bytes of FFileId.
  void SetTrailerId();
  // The PDF/A level of the options, checked against the protection asked for.
  void CheckStandards(int32_t KeyLength);
  // The attached files' name tree and, for PDF/A, the checks of what was
  // drawn, the XMP packet and the output intent; resources are the pages'.
  void WriteStandards(TPdfDictionary* resources, bool embedded);
  // The XMP packet of a document asked to meet a standard.
  void WriteMetadata();
  // A tagged document's structure tree and catalog entries, after the
  // PDF/UA-1 checks of what was drawn.
  void WriteStructure(bool embedded);
  // The date of the information dictionary: the date source's, the
  // reproducible moment's, or the clock's.
  TPdfDateTime DocumentDate() const;
  // Where a packed object lies: the number of its object stream and its index
  // there (a Stream of 0: not packed).
  struct TPackedAt {
    int32_t Stream = 0;
    int32_t Index = 0;
  };
  // Prints the objects to pack into object streams, new indirect objects;
  // returns the place of each indirect object by its number.
  std::vector<TPackedAt> PackObjects();
  // The cross-reference stream that ends a file with object streams:
  // offsets of the objects by number (packed ones: none), startxref the
  // stream's own.
  void WriteXrefStream(const std::vector<int64_t>& offsets, const std::vector<TPackedAt>& packed, int64_t startxref);
  // Gives every outline entry with children the number of its children.
  static void CountContents(TPdfDictionary* item);
  // Font phase: font dictionaries, descriptors, subsets and ToUnicode maps.
  void WriteFontResources(TPdfDictionary* resources, bool embedded);
  // Text phase: the recorded words of every page merged into its stream.
  void MergeText(bool embedded, std::span<TPdfPage* const> pages);

  TStream* FStream;
  TPdfOptions FOptions;
  TFontManager* FFonts;
  TPdfContext* FPrevious = nullptr;  // the thread's current context before this one
  std::vector<std::unique_ptr<TPdfObject>> FObjects;
  std::vector<TPdfObject*> FIndirects;
  TPdfDictionary* FCatalog = nullptr;
  TPdfDictionary* FDocInfo = nullptr;
  TPdfDictionary* FPageTree = nullptr;
  TPdfArray* FPages = nullptr;
  TPdfArray* FXObjects = nullptr;
  TPdfArray* FPatterns = nullptr;
  std::map<std::string, int32_t> FPatternKeys;
  TPdfDictionary* FExtGStates = nullptr;       // the graphics states by name
  std::map<std::string, std::string> FOpacityStates;  // an opacity's text -> its state's name
  TPdfDictionary* FTrailer = nullptr;
  TPdfDictionary* FCrypt = nullptr;
  TPdfDictionary* FCurPage = nullptr;
  TPdfPage* FCurContent = nullptr;
  std::vector<TPdfPage*> FPageContents;  // every page's content stream, in page order
  // The parked pages' temporary file (removed when closed), opened by the
  // first page parked.
  struct TCloseFile {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, TCloseFile> FSpill;
  bool FEmbedded = false;  // what Generate was asked for: embedded font subsets
  TPoint FPageSize;
  int32_t FCurFontHeight = 0;
  int32_t FCurFontSize = 0;
  int32_t FCurFontBaseLine = 0;
  int32_t FCurCharSpacing = 0;
  int32_t FCurTextColor = 0;
  std::map<std::string, TPdfArray*, TNameLess> FLinks;  // each name's destination: page and position
  std::map<std::string, int32_t, TNameLess> FLinkPages;  // each anchor's page number
  // Each text font seen, by name, height, style and em: its logical font, em
  // height, size and baseline. Documents draw thousands of words in a handful of
  // fonts; selecting the family by name and opening a face for every word's
  // own font object would cost that for every word. The font used last is
  // looked at first.
  struct TTextFont {
    TLogicalFont* Logical = nullptr;
    int32_t EmHeight = 0;
    int32_t Size = 0;  // hundredths of a point
    int32_t BaseLine = 0;
  };
  using TTextFontKey = std::tuple<std::u16string, int32_t, uint8_t, int32_t>;
  std::map<TTextFontKey, TTextFont> FTextFonts;
  const TTextFontKey* FLastTextFontKey = nullptr;
  const TTextFont* FLastTextFont = nullptr;
  std::string FEncryptKey;
  bool FAes = false;
  std::string FFileId;
  std::optional<int64_t> FEpoch;
  // The file identifier comes from the content: the digest of the bytes
  // before the trailer, or for a protected document ContentDigest.
  bool FContentId = false;
  // Protection of a reproducible document, set up by Generate.
  struct TPendingSecurity {
    int32_t KeyLength = 0, ACL = 0;
    TPasswords Passwords;
  };
  std::unique_ptr<TPendingSecurity> FPendingSecurity;
  std::string FAesSecret;    // the AES-256 secret of a reproducible document
  mutable uint64_t FIvCount = 0;  // IVs derived from FAesSecret so far
  std::unique_ptr<TMD5> FOutputDigest;  // the bytes written, while it is set
  TPdfALevel FLevel;
  std::vector<std::pair<std::string, TPdfDictionary*>> FAttachments;  // name, its Filespec dictionary
  std::optional<TPdfDateTime> FDocDate;                                // of the information dictionary
  std::unique_ptr<TPdfStructure> FStructure;  // a tagged document's structure tree
  std::vector<TPdfObject*> FPackable;         // the objects for object streams (see Pack)
  bool FUniversalAccess = false;              // PDF/UA-1 asked for
  std::vector<std::pair<std::string, std::u16string>> FInfoTexts;      // its texts by key
};

}  // namespace folium

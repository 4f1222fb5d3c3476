#pragma once
// The styledtext document as a PDF: the edited text paragraph by paragraph and
// run by run, under a page header with the logo and the slogan, followed by
// the pricing heading, the pricing table and a closing paragraph, with the
// outline entries "Header", "Main Text" and "Pricing Information". Free of any
// toolkit: the window and the command line both call it.

#include <string>
#include <string_view>

#include <folium/folium.h>

#include "styled_text.h"

namespace styledtext {

// Receives the library paragraphs and text runs the document becomes.
class TRunSink {
 public:
  virtual ~TRunSink() = default;
  // A new paragraph with these indents and alignment starts.
  virtual void NewParagraph(const TParaFormat& format) = 0;
  // Text for the current paragraph (paragraph ends inside it are LF).
  virtual void AddText(std::u16string_view text, const TCharFormat& format, TAlignment alignment) = 0;
};

// Groups the document's characters into runs of equal character format and
// into paragraphs of equal alignment and indents, in one pass over its runs.
// Neighbouring paragraphs of equal format merge into one, their texts joined
// with LF; a line break inside a paragraph becomes LF. runFormat is the
// format the first run is compared with (the editor passes the caret's).
void WalkRuns(const TStyledDocument& document, const TCharFormat& runFormat, TRunSink& sink);

// Adds the paragraphs to a document section, one paragraph cell each, with
// the indents as its padding and first-line indent.
class TSectionSink : public TRunSink {
 public:
  explicit TSectionSink(folium::TRenderCell* section) : FSection(section), FCell(section) {}
  void NewParagraph(const TParaFormat& format) override;
  void AddText(std::u16string_view text, const TCharFormat& format, TAlignment alignment) override;

 private:
  folium::TRenderCell* FSection;
  folium::TRenderCell* FCell;
};

// The library font and alignment of a run.
folium::TFont MakeFont(const TCharFormat& format);
folium::TRenderTextAlign LibraryAlignment(TAlignment alignment);

// The product addresses the pricing table and the closing paragraph link to.
inline constexpr const char* kProductPage = "https://folium.example.org/";
inline constexpr const char* kPurchasePage = "https://folium.example.org/purchase";

// Files the export needs beside the program.
inline constexpr const char* kLogoFile = "logo-orvex.jpg";
inline constexpr const char* kSloganFile = "slogan.bmp";
inline constexpr const char* kDefaultDocument = "Description.rtf";

// Fills pdf (page settings, header, body, outline) from the document. The
// pictures are loaded from dataDir first, so that a missing one raises its
// error before anything is added to the document.
void BuildStyledTextDocument(const TStyledDocument& document, const TCharFormat& runFormat,
                             const std::string& dataDir, folium::TFolium& pdf);

// Reads an RTF file (one that begins with "{\rtf"), or a text file in UTF-8 or
// code page 1252. Throws folium::samples::ENotText for anything else (a
// picture, a PDF) and folium::EFolium when the file cannot be read.
TStyledDocument LoadStyledText(const std::string& path);
// Writes the document as RTF.
void SaveStyledText(const TStyledDocument& document, const std::string& path);

}  // namespace styledtext

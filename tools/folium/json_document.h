#pragma once
// Builds a TFolium document from its JSON description (docs/json-format.md).
// Every error names the JSON pointer of the offending value and what was
// expected there; nothing is written anywhere: the caller generates the PDF
// once the description has been read completely.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <folium/core/exception.h>

namespace folium {
class TFolium;
}

namespace folium::json {

// A description that cannot be turned into a document.
class EJsonError : public EFolium {
 public:
  // Pointer is the JSON pointer of the value at fault ("" for the whole
  // description); the message reads "<pointer>: <problem>". The code is
  // malformed input unless the value is past a limit, names a picture that
  // cannot be read, or asks for content that does not fit.
  EJsonError(const std::string& pointer, const std::string& problem, TErrorCode code = TErrorCode::kMalformedInput);
  ~EJsonError() override;
  const std::string& Pointer() const noexcept { return FPointer; }
  const std::string& Problem() const noexcept { return FProblem; }

 private:
  std::string FPointer;
  std::string FProblem;
};

struct TReadOptions {
  // Folder that relative picture paths are taken from.
  std::string BaseDir = ".";
  // Reads a picture file; the default reads regular files from disk. Throws
  // any exception to refuse (its message is shown).
  std::function<std::string(const std::string& path)> ReadFile;
  // When set, emptied and filled with the JSON pointers of the blocks and
  // table rows, each row of the document tagged (TRenderRow::Tag) with the
  // index of its pointer here, for LayoutErrorMessage.
  std::vector<std::string>* BlockPointers = nullptr;
};

// The message of an error from laying the document out, led by the JSON
// pointer of the block that could not be placed when the error names one
// (ELayoutError) and BlockPointers, as filled by BuildDocument, knows it.
std::string LayoutErrorMessage(const EFolium& error, const std::vector<std::string>& BlockPointers);

// Parses text (UTF-8 JSON) and fills folium, which must be fresh: its page
// settings, information, fonts, security, document and bookmarks.
// Returns whether a table of the document reads its rows from a CSV file as
// it is laid out ("rows_csv"): such a document is best generated with
// TFolium::GenerateToFile(build), build reading text again, so that the rows
// never are in memory all at once.
bool BuildDocument(std::string_view text, TFolium& folium, const TReadOptions& options = {});

}  // namespace folium::json

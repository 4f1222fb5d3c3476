#pragma once
// Whether a file handed to a sample program as its text is text at all. The
// programs that read a memo or a document would otherwise put the bytes of a
// picture or a PDF on the page; they refuse such files instead. Free of any
// window toolkit, so that the document code can use it.

#include <string>
#include <string_view>

#include <folium/core/exception.h>

namespace folium::samples {

// A file that is not text where text is wanted. The programs tell it apart
// from a missing or unreadable file: it is the user's choice of file that is
// wrong (the command line exits 2, not 1).
class ENotText : public EFolium {
 public:
  explicit ENotText(const std::string& message) : EFolium(TErrorCode::kUnsupported, message) {}
};

// Which bytes a text file may be written in.
enum class TTextEncoding {
  Utf8,
  // UTF-8, else code page 1252, which older editors wrote.
  Utf8OrWindows1252,
};

// True when bytes read as text a person wrote: they decode in the encoding and
// hold no control character but tab, line feed, carriage return and form
// feed (a NUL byte, the escapes of a picture's signature and the control
// bytes of compressed data all fail), and they are not a PDF file. Empty
// input is text.
bool IsText(std::string_view bytes, TTextEncoding encoding = TTextEncoding::Utf8) noexcept;

}  // namespace folium::samples

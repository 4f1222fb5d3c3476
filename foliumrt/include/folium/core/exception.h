#pragma once
// The one exception type the library raises; every error carries its message
// text and a code that says what kind of failure it is.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <folium/export.h>

namespace folium {

// The kind of failure an EFolium reports, for a caller to act on without
// reading the message. The values are part of the interface: once released,
// an enumerator keeps its value and a value is never given to another kind;
// new kinds take new values.
enum class TErrorCode : int32_t {
  kGeneral = 0,          // No more precise kind: an error raised with a message only (as code outside the library may).
  kMisuse = 1,           // A call the object's state does not allow ("No font selected", "Internal error: ...").
  kInvalidArgument = 2,  // An argument out of range or inconsistent: an index, a width, a margin, a missing font.
  kMalformedInput = 3,   // Outside data that cannot be read: a damaged picture, metafile, RTF, CSV or JSON text.
  kFileError = 4,        // A file or stream that cannot be created, opened, read, written or positioned.
  kFontUnavailable = 5,  // A font that cannot be found, opened or used (its file is damaged, it has no usable size).
  kEncryption = 6,       // Encryption that cannot be applied: a password the security cannot take, a failing cipher.
  kInvalidCast = 7,      // A value of the wrong class where an object of a given class is required.
  kLimitExceeded = 8,    // Input past the library's limits: too large, too many records, nested too deep.
  kUnsupported = 9,      // Input in a format or using a feature the library does not handle.
  kDoesNotFit = 10,      // Content that cannot be laid out: no room on the page for the body, or for a block.
  kSystem = 11,          // The system or a library beneath failed: memory, FreeType, fontconfig, randomness.
};

// Base of every exception the library throws. what() is the message as the
// library defines it (for instance "Internal error: Print body was not defined");
// Code() is the kind of failure.
class FOLIUM_API EFolium : public std::runtime_error {
 public:
  EFolium(TErrorCode code, const std::string& message) : std::runtime_error(message), FCode(code) {}
  // An error of no particular kind (TErrorCode::kGeneral), for code outside the library.
  explicit EFolium(const std::string& message) : EFolium(TErrorCode::kGeneral, message) {}
  ~EFolium() override;

  TErrorCode Code() const noexcept { return FCode; }

 private:
  TErrorCode FCode;
};

// A value of the wrong class where an object of a given class is required.
class FOLIUM_API EInvalidCast : public EFolium {
 public:
  EInvalidCast() : EFolium(TErrorCode::kInvalidCast, "Invalid class typecast") {}
};

// Outside input that cannot be used (a font, a picture, a metafile): the
// message names the problem. Malformed input unless the code says otherwise
// (a picture too large, a format the library does not handle).
class FOLIUM_API EFormatError : public EFolium {
 public:
  explicit EFormatError(const std::string& message) : EFolium(TErrorCode::kMalformedInput, message) {}
  EFormatError(TErrorCode code, const std::string& message) : EFolium(code, message) {}
};

}  // namespace folium

#pragma once
// The one exception type the library raises; every error carries its message text.

#include <stdexcept>
#include <string>

#include <folium/export.h>

namespace folium {

// Base of every exception the library throws. what() is the message as the
// library defines it (for instance "Internal error: Print body was not defined").
class FOLIUM_API EFolium : public std::runtime_error {
 public:
  explicit EFolium(const std::string& message) : std::runtime_error(message) {}
  ~EFolium() override;
};

// A value of the wrong class where an object of a given class is required.
class FOLIUM_API EInvalidCast : public EFolium {
 public:
  EInvalidCast() : EFolium("Invalid class typecast") {}
};

// Malformed outside input (a font, a picture, a metafile): the message names the problem.
class FOLIUM_API EFormatError : public EFolium {
 public:
  using EFolium::EFolium;
};

}  // namespace folium

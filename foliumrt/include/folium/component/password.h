#pragma once
// Whether a password can protect a document before the document is generated:
// a program that reads passwords from its users can refuse a wrong one where
// it was given rather than when the file is written.

#include <string_view>

#include <folium/export.h>

namespace folium {

// Raises EFolium (kEncryption, saying which character and why) when password
// cannot serve 256-bit (AES) security: SASLprep, which prepares such
// passwords, prohibits one of its characters (control characters, for one).
FOLIUM_API void CheckAesPassword(std::u16string_view password);

}  // namespace folium

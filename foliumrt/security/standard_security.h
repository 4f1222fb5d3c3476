#pragma once
// The PDF standard security handler with RC4: revision 2 (40-bit keys) and
// revision 3 (longer keys, 128 bits in practice).

#include <cstdint>
#include <string>
#include <string_view>

namespace folium {

// Derives the owner entry O, the user entry U (32 bytes each) and the document key
// (keyLen bytes, 5 to 16) from the passwords, P and the 16-byte file identifier.
// An empty owner password means the user password serves as owner password too.
void CalculateKeys(std::string_view OwnerPassword, std::string_view UserPassword, std::string_view ID,
                   int32_t P, int32_t KeyLen, std::string& O, std::string& U, std::string& Key,
                   int32_t Revision);

// A password for revisions 2 and 3, which hash bytes: the password in the
// 8-bit code page (Windows-1252). A character the code page lacks raises
// EFolium naming it, rather than turning into "?".
std::string PasswordToAnsi(std::u16string_view password);

// Encrypts (or decrypts) the data of object number ID (generation 0) with the document key.
std::string Encrypt(std::string_view Data, int32_t ID, std::string_view Key);

}  // namespace folium

#pragma once
// The standard security handler with AES-256 (revision 6, "V" 5, crypt filter
// AESV3): UTF-8 passwords prepared by SASLprep, a random 256-bit document key
// kept in the O, U, OE and UE entries, and the encrypted permissions "Perms".

#include <cstdint>
#include <string>
#include <string_view>

namespace folium {

// A password as the AES-256 handler hashes it: SASLprep (RFC 4013), in UTF-8,
// cut to its first 127 bytes. Characters that SASLprep's Unicode 3.2 tables
// leave unassigned (emoji, for instance) are kept as they are; a password
// holding a character SASLprep prohibits raises EFolium.
std::string PrepareAesPassword(std::u16string_view password);

// The entries of the encryption dictionary and the document key.
struct TAesKeys {
  std::string O, U;    // 48 bytes each: hash, validation salt, key salt
  std::string OE, UE;  // 32 bytes each: the document key wrapped by each password
  std::string Perms;   // 16 bytes: the permission value encrypted with the document key
  std::string Key;     // 32 bytes: the document key
};

// Derives every entry from prepared passwords (PrepareAesPassword) and the
// permission value P, with a fresh random key and random salts. An empty owner
// password means the user password serves as owner password too.
TAesKeys CalculateAesKeys(std::string_view OwnerPassword, std::string_view UserPassword, int32_t P);

// The password hash of revision 6: SHA-256 of password, salt and udata, then at
// least 64 rounds of AES-128 and SHA-2. udata is the 48-byte U entry when an
// owner entry is hashed, empty otherwise. Returns 32 bytes.
std::string AesPasswordHash(std::string_view password, std::string_view salt, std::string_view udata);

// Encrypts a string's or stream's data: a random 16-byte IV, then the data in
// AES-256-CBC with PKCS#7 padding under the document key.
std::string EncryptAes(std::string_view Data, std::string_view Key);
// The reverse of EncryptAes; raises EFolium on data that cannot be its output.
std::string DecryptAes(std::string_view Data, std::string_view Key);

// Random bytes from the system's cryptographic generator.
std::string RandomBytes(size_t count);

}  // namespace folium

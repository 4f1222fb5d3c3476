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
// password means the user password serves as owner password too. With a
// secret (reproducible output, see AesSecret), the key, the salts and the
// random bytes of Perms are derived from it instead of drawn.
TAesKeys CalculateAesKeys(std::string_view OwnerPassword, std::string_view UserPassword, int32_t P,
                          std::string_view secret = {});

// The password hash of revision 6: SHA-256 of password, salt and udata, then at
// least 64 rounds of AES-128 and SHA-2. udata is the 48-byte U entry when an
// owner entry is hashed, empty otherwise. Returns 32 bytes.
std::string AesPasswordHash(std::string_view password, std::string_view salt, std::string_view udata);

// Encrypts a string's or stream's data: a random 16-byte IV (or iv when
// given), then the data in AES-256-CBC with PKCS#7 padding under the document key.
std::string EncryptAes(std::string_view Data, std::string_view Key, std::string_view iv = {});
// The reverse of EncryptAes; raises EFolium on data that cannot be its output.
std::string DecryptAes(std::string_view Data, std::string_view Key);

// Random bytes from the system's cryptographic generator.
std::string RandomBytes(size_t count);

// SHA-256 of a message given in pieces.
class TSha256 {
 public:
  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;
  void Update(std::string_view data);
  // The 32-byte digest; the object serves no further message.
  std::string Digest();

 private:
  void* FContext;  // EVP_MD_CTX
};

// HMAC-SHA-256 of message under key (32 bytes).
std::string HmacSha256(std::string_view key, std::string_view message);

// The secret a reproducible AES-256 document draws its key, salts and IVs
// from: HMAC-SHA-256 keyed with both prepared passwords (each after its
// length) over the digest of the document's content and P. Documents of other
// content or other passwords get other secrets; without the passwords (and
// not just the content) it cannot be found.
std::string AesSecret(std::string_view OwnerPassword, std::string_view UserPassword, std::string_view contentDigest,
                      int32_t P);

// count bytes (1 to 32) that stand in for random ones in reproducible output:
// HMAC-SHA-256 of label under secret.
std::string DerivedBytes(std::string_view secret, std::string_view label, size_t count);

}  // namespace folium

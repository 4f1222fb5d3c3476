/*
 * Makes the keys and password entries of AES-256 document encryption and encrypts or decrypts data
 * with the resulting key. A password goes through PrepareAesPassword, then CalculateAesKeys hashes
 * it with AesPasswordHash and wraps the document key under the result; EncryptAes and DecryptAes
 * take that key. For reproducible output, AesSecret turns passwords and content into a secret from
 * which DerivedBytes replaces the random draws. The OpenSSL calls go through the function table
 * that Crypto() fills once, and failures surface as EFolium.
 */
#include "security/aes_security.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unicode/usprep.h>
#include <unicode/utypes.h>

#include <memory>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

#include "core/shared_library.h"

namespace folium {
namespace {

// OpenSSL's libcrypto, loaded the first time a document is encrypted or its
// content digested: most documents never need it, and a process that does not
// load it starts sooner and smaller.
struct TCrypto {
  // decltype does not evaluate its operand, so these members take the exact types from OpenSSL's
  // headers without making the program link to the functions.
  decltype(&EVP_CIPHER_CTX_new) CipherContextNew;
  decltype(&EVP_CIPHER_CTX_free) CipherContextFree;
  decltype(&EVP_CIPHER_CTX_set_padding) CipherContextSetPadding;
  decltype(&EVP_CipherInit_ex) CipherInit;
  decltype(&EVP_CipherUpdate) CipherUpdate;
  decltype(&EVP_CipherFinal_ex) CipherFinal;
  decltype(&EVP_Digest) Digest;
  decltype(&EVP_MD_CTX_new) DigestContextNew;
  decltype(&EVP_MD_CTX_free) DigestContextFree;
  decltype(&EVP_DigestInit_ex) DigestInit;
  decltype(&EVP_DigestUpdate) DigestUpdate;
  decltype(&EVP_DigestFinal_ex) DigestFinal;
  decltype(&EVP_aes_128_cbc) Aes128Cbc;
  decltype(&EVP_aes_256_cbc) Aes256Cbc;
  decltype(&EVP_aes_256_ecb) Aes256Ecb;
  decltype(&EVP_sha256) Sha256;
  decltype(&EVP_sha384) Sha384;
  decltype(&EVP_sha512) Sha512;
  decltype(&RAND_bytes) RandomBytes;
  decltype(&HMAC) Hmac;
};

const TCrypto& Crypto() {
  // Initialisation of a local static runs once even when threads race for it. If loading throws,
  // the table stays uninitialised and the next call tries again.
  static const TCrypto crypto = [] {
    const TSharedLibrary library(FOLIUM_CRYPTO_LIBRARY, TErrorCode::kEncryption);
    TCrypto loaded{};
    const auto load = [&library](auto& function, const char* name) { library.Load(function, name); };
    // Member and name must be paired by hand: the digest getters, for example, share one type, so
    // the compiler would not notice SHA-256 and SHA-384 swapped.
    load(loaded.CipherContextNew, "EVP_CIPHER_CTX_new");
    load(loaded.CipherContextFree, "EVP_CIPHER_CTX_free");
    load(loaded.CipherContextSetPadding, "EVP_CIPHER_CTX_set_padding");
    load(loaded.CipherInit, "EVP_CipherInit_ex");
    load(loaded.CipherUpdate, "EVP_CipherUpdate");
    load(loaded.CipherFinal, "EVP_CipherFinal_ex");
    load(loaded.Digest, "EVP_Digest");
    load(loaded.DigestContextNew, "EVP_MD_CTX_new");
    load(loaded.DigestContextFree, "EVP_MD_CTX_free");
    load(loaded.DigestInit, "EVP_DigestInit_ex");
    load(loaded.DigestUpdate, "EVP_DigestUpdate");
    load(loaded.DigestFinal, "EVP_DigestFinal_ex");
    load(loaded.Aes128Cbc, "EVP_aes_128_cbc");
    load(loaded.Aes256Cbc, "EVP_aes_256_cbc");
    load(loaded.Aes256Ecb, "EVP_aes_256_ecb");
    load(loaded.Sha256, "EVP_sha256");
    load(loaded.Sha384, "EVP_sha384");
    load(loaded.Sha512, "EVP_sha512");
    load(loaded.RandomBytes, "RAND_bytes");
    load(loaded.Hmac, "HMAC");
    return loaded;
  }();
  return crypto;
}

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

TCipherContext NewCipherContext() {
  // The owner frees the context on every way out, exceptions included, through the loaded
  // function. It does not call that function for a null pointer, so the throw below needs no
  // cleanup.
  TCipherContext ctx(Crypto().CipherContextNew(), Crypto().CipherContextFree);
  if (!ctx) throw EFolium(TErrorCode::kEncryption, "Cannot create a cipher context");
  return ctx;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// One pass of a cipher over data; padding only when asked for.
std::string Crypt(const EVP_CIPHER* cipher, bool encrypt, std::string_view key, std::string_view iv,
                  std::string_view data, bool padding) {
  TCipherContext ctx = NewCipherContext();
  // No lengths are passed for key and IV: OpenSSL reads as many bytes as the cipher needs, so
  // callers must supply 16 or 32 key bytes to match it and 16 IV bytes for CBC. ECB uses no IV and
  // gets null.
  if (Crypto().CipherInit(ctx.get(), cipher, nullptr, Bytes(key), iv.empty() ? nullptr : Bytes(iv), encrypt ? 1 : 0) !=
      1)
    throw EFolium(TErrorCode::kEncryption, "Cannot start the AES cipher");
  // Padding is on by default in OpenSSL. With it off, data must be a multiple of 16 bytes or
  // CipherFinal fails.
  Crypto().CipherContextSetPadding(ctx.get(), padding ? 1 : 0);
  // Padding adds up to one 16-byte block, so the output can outgrow the data; resize below cuts it
  // to the true length. For 20 padded bytes, CipherUpdate gives 16 and CipherFinal 16 more, 32 in
  // a buffer of 52.
  std::string out(data.size() + 32, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // CipherFinal writes behind the n bytes of CipherUpdate, so the order matters. When decrypting,
  // it also checks the padding, which is why a failure there is reported as malformed input.
  if (Crypto().CipherUpdate(ctx.get(), o, &n, Bytes(data), static_cast<int>(data.size())) != 1 ||
      Crypto().CipherFinal(ctx.get(), o + n, &tail) != 1)
    throw EFolium(encrypt ? TErrorCode::kEncryption : TErrorCode::kMalformedInput,
                  encrypt ? "AES encryption failed" : "AES decryption failed: the data is not valid cipher text");
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (Crypto().Digest(data.data(), data.size(), out, &n, md, nullptr) != 1)
    throw EFolium(TErrorCode::kEncryption, "Cannot compute a digest");
  // The length depends on md: 32, 48 or 64 bytes for SHA-256, SHA-384 and SHA-512.
  return std::string(reinterpret_cast<char*>(out), n);
}

// The key wrapping of OE and UE: AES-256-CBC, zero IV, no padding.
std::string Wrap(std::string_view key, std::string_view data) {
  // The 32-byte document key is two whole blocks, so without padding the result is 32 bytes as
  // well.
  return Crypt(Crypto().Aes256Cbc(), true, key, std::string(16, '\0'), data, false);
}

}  // namespace

std::string RandomBytes(size_t count) {
  std::string out(count, '\0');
  // A count of zero returns an empty string without loading the library.
  if (count > 0 && Crypto().RandomBytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw EFolium(TErrorCode::kEncryption, "Cannot obtain random bytes for encryption");
  return out;
}

TSha256::TSha256() : FContext(Crypto().DigestContextNew()) {
  if (FContext == nullptr || Crypto().DigestInit(static_cast<EVP_MD_CTX*>(FContext), Crypto().Sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here.
    // EVP_MD_CTX_free accepts null, which covers a failed allocation.
    Crypto().DigestContextFree(static_cast<EVP_MD_CTX*>(FContext));
    throw EFolium(TErrorCode::kEncryption, "Cannot compute a digest");
  }
}

TSha256::~TSha256() { Crypto().DigestContextFree(static_cast<EVP_MD_CTX*>(FContext)); }

void TSha256::Update(std::string_view data) {
  // An empty piece changes nothing in the digest and may have a null data pointer, so it is
  // skipped.
  if (!data.empty() && Crypto().DigestUpdate(static_cast<EVP_MD_CTX*>(FContext), data.data(), data.size()) != 1)
    throw EFolium(TErrorCode::kEncryption, "Cannot compute a digest");
}

std::string TSha256::Digest() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (Crypto().DigestFinal(static_cast<EVP_MD_CTX*>(FContext), out, &n) != 1)
    throw EFolium(TErrorCode::kEncryption, "Cannot compute a digest");
  return std::string(reinterpret_cast<char*>(out), n);
}

std::string HmacSha256(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (Crypto().Hmac(Crypto().Sha256(), key.data(), static_cast<int>(key.size()), Bytes(message), message.size(), out, &n) ==
      nullptr)
    throw EFolium(TErrorCode::kEncryption, "Cannot compute a keyed digest");
  return std::string(reinterpret_cast<char*>(out), n);
}

std::string AesSecret(std::string_view OwnerPassword, std::string_view UserPassword, std::string_view contentDigest,
                      int32_t P) {
  // Each password after its length, so that no two pairs give the same key.
  std::string key;
  // Passwords "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; plain joining would
  // make both "abc".
  for (const std::string_view password : {OwnerPassword, UserPassword}) {
    key += std::to_string(password.size());
    key += ':';
    key += password;
  }
  // P enters as decimal text, so -4 appends "P-4" to the digest.
  return HmacSha256(key, std::string(contentDigest) + "P" + std::to_string(P));
}

std::string DerivedBytes(std::string_view secret, std::string_view label, size_t count) {
  // The same secret and label give the same bytes, and a shorter count is a prefix of a longer
  // one, so each use needs its own label. More than 32 bytes cannot come out of one HMAC.
  return HmacSha256(secret, label).substr(0, count);
}

std::string PrepareAesPassword(std::u16string_view password) {
  // Characters that Unicode 3.2 (the tables of SASLprep) had not assigned yet,
  // emoji among them, pass unchanged: readers hash the UTF-8 they are given.
  UErrorCode status = U_ZERO_ERROR;
  UStringPrepProfile* profile = usprep_openByType(USPREP_RFC4013_SASLPREP, &status);
  if (U_FAILURE(status))
    throw EFolium(TErrorCode::kEncryption,
                  std::string("Cannot load the password preparation profile: ") + u_errorName(status));
  // Closes the profile on the error paths below too.
  std::unique_ptr<UStringPrepProfile, decltype(&usprep_close)> owner(profile, &usprep_close);
  // Normalisation can lengthen the text, hence the spare room: 3 characters get 28 units. The
  // constant keeps the buffer non-empty for an empty password.
  std::vector<UChar> out(password.size() * 4 + 16);
  UParseError parseError{};
  const int32_t n = usprep_prepare(profile, reinterpret_cast<const UChar*>(password.data()),
                                   static_cast<int32_t>(password.size()), out.data(),
                                   static_cast<int32_t>(out.size()), USPREP_ALLOW_UNASSIGNED, &parseError, &status);
  if (U_FAILURE(status)) {
    const char* why = status == U_STRINGPREP_PROHIBITED_ERROR   ? "a character that passwords may not contain"
                      : status == U_STRINGPREP_UNASSIGNED_ERROR ? "a character that Unicode leaves unassigned"
                      : status == U_STRINGPREP_CHECK_BIDI_ERROR ? "right-to-left text mixed in a way that is not allowed"
                                                                : u_errorName(status);
    // ICU counts the offset from 0, the message from 1.
    throw EFolium(TErrorCode::kEncryption, std::string("The password cannot be used for 256-bit security: it holds ") +
                                               why + " (at character " + std::to_string(parseError.offset + 1) + ")");
  }
  std::string utf8 = WideToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(out.data()), static_cast<size_t>(n)));
  // The limit counts UTF-8 bytes, not characters.
  if (utf8.size() > 127) utf8.resize(127);
  return utf8;
}

std::string AesPasswordHash(std::string_view password, std::string_view salt, std::string_view udata) {
  std::string k = Digest(Crypto().Sha256(), std::string(password) + std::string(salt) + std::string(udata));
  std::string block;
  std::string e;
  // At least 64 rounds; from round 64 on, the last byte of E decides when to stop.
  for (int round = 0; round < 64 || static_cast<uint8_t>(e.back()) > round - 32; ++round) {
    block.clear();
    // 64 repeats make the length a multiple of 16 for any password, so no padding is needed: 5
    // bytes of password and 32 of k give 37 * 64 = 2368 bytes, or 148 blocks.
    for (int i = 0; i < 64; ++i) {
      block += password;
      block += k;
      block += udata;
    }
    // k holds at least 32 bytes after any of the three digests: the first 16 are the key, the next
    // 16 the IV.
    e = Crypt(Crypto().Aes128Cbc(), true, std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), block,
              false);
    // The choice is the first 16 bytes of e, read as one big number, modulo 3. Since 256 leaves 1
    // when divided by 3, the sum of the bytes has the same remainder: 0x0101 is 257, remainder 2,
    // and 1 + 1 is 2 as well.
    unsigned sum = 0;
    for (size_t i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[i]);
    const EVP_MD* md = sum % 3 == 0 ? Crypto().Sha256() : sum % 3 == 1 ? Crypto().Sha384() : Crypto().Sha512();
    k = Digest(md, e);
  }
  // k may be 48 or 64 bytes long after the last round.
  return k.substr(0, 32);
}

TAesKeys CalculateAesKeys(std::string_view OwnerPassword, std::string_view UserPassword, int32_t P,
                          std::string_view secret) {
  const std::string_view owner = OwnerPassword.empty() ? UserPassword : OwnerPassword;
  // Fresh random bytes, or bytes of the secret under a label of their own.
  const auto bytes = [secret](std::string_view label, size_t count) {
    return secret.empty() ? RandomBytes(count) : DerivedBytes(secret, label, count);
  };
  TAesKeys keys;
  // Drawn first, because UE, OE and Perms are all made from it.
  keys.Key = bytes("document key", 32);

  const std::string userSalts = bytes("user salts", 16);  // validation salt, key salt
  keys.U = AesPasswordHash(UserPassword, userSalts.substr(0, 8), "") + userSalts;
  // A second hash with the other salt does the wrapping, so the hash stored in U is not the key
  // that opens UE.
  keys.UE = Wrap(AesPasswordHash(UserPassword, userSalts.substr(8, 8), ""), keys.Key);

  const std::string ownerSalts = bytes("owner salts", 16);
  // U must be complete by now: its 48 bytes go into both owner hashes, and any later change to U
  // would invalidate O and OE.
  keys.O = AesPasswordHash(owner, ownerSalts.substr(0, 8), keys.U) + ownerSalts;
  keys.OE = Wrap(AesPasswordHash(owner, ownerSalts.substr(8, 8), keys.U), keys.Key);

  // P (low-order byte first, extended to 64 bits with ones), "T" (metadata is
  // encrypted), "adb", four random bytes; one AES block under the document key.
  std::string perms;
  // The unsigned cast makes the shift bring in zeros: P = -4 is 0xFFFFFFFC and gives FC FF FF FF.
  for (int i = 0; i < 4; ++i) perms += static_cast<char>(static_cast<uint32_t>(P) >> (8 * i));
  perms.append(4, '\xFF');
  perms += "Tadb";
  perms += bytes("permissions", 4);
  // Four parts of 4 bytes make exactly the one 16-byte block, so neither padding nor IV is needed.
  keys.Perms = Crypt(Crypto().Aes256Ecb(), true, keys.Key, "", perms, false);
  return keys;
}

std::string EncryptAes(std::string_view Data, std::string_view Key, std::string_view iv) {
  // iv is only a view, so the random bytes need an owner that lives until the return. A given iv
  // must be 16 bytes.
  const std::string drawn = iv.empty() ? RandomBytes(16) : std::string();
  if (iv.empty()) iv = drawn;
  // The IV goes in front, where DecryptAes looks for it. Padding always adds 1 to 16 bytes: 20
  // bytes of data become 16 + 32 = 48, and so do 16.
  return std::string(iv) + Crypt(Crypto().Aes256Cbc(), true, Key, iv, Data, true);
}

std::string DecryptAes(std::string_view Data, std::string_view Key) {
  // Even empty data encrypts to 32 bytes, the IV and one block of padding, so anything shorter
  // cannot be output of EncryptAes.
  if (Data.size() < 32 || Data.size() % 16 != 0)
    throw EFolium(TErrorCode::kMalformedInput, "AES decryption failed: the data is not valid cipher text");
  return Crypt(Crypto().Aes256Cbc(), false, Key, Data.substr(0, 16), Data.substr(16), true);
}

}  // namespace folium

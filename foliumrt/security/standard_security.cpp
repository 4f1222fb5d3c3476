/*
 * Derives the RC4 security entries of a PDF and encrypts object data with the resulting key.
 * CalculateKeys depends on its order: the owner key encrypts the user password into O, O enters
 * the hash that yields the document key, and that key produces U. Encrypt hashes the document key
 * with an object number to get the cipher key for that object.
 */
#include "security/standard_security.h"

#include <algorithm>
#include <cstdio>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

#include "security/md5.h"
#include "security/rc4.h"

namespace folium {
namespace {

// The password padding string of the standard security handler (a published constant).
constexpr char kPadding[] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";
// The length is explicit because the string holds zero bytes, at which a plain conversion would
// stop.
constexpr std::string_view Padding() { return std::string_view(kPadding, 32); }

// The first 32 bytes of the password, padded with the padding string.
std::string Trunc(std::string_view pwd) {
  std::string out(pwd.substr(0, 32));
  out.append(Padding().substr(0, 32 - out.size()));
  return out;
}

std::string LittleEndian(int32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return out;
}

}  // namespace

void CalculateKeys(std::string_view OwnerPassword, std::string_view UserPassword, std::string_view ID,
                   int32_t P, int32_t KeyLen, std::string& O, std::string& U, std::string& Key,
                   int32_t Revision) {
  // The outputs are cleared before the inputs are read, so no input view may point into O, U or
  // Key.
  O.clear();
  U.clear();
  Key.clear();
  const std::string_view owner = OwnerPassword.empty() ? UserPassword : OwnerPassword;
  const auto keyLen = static_cast<size_t>(std::clamp(KeyLen, 1, 16));

  TMD5 md5;
  // Revision 3 hashes the digest 50 more times, feeding back its first m bytes.
  auto roundsMD5 = [&](size_t m) {
    if (Revision <= 2) return;
    // Digest finalises the message, so each Update here starts a new one holding just the fed-back
    // bytes.
    for (int i = 0; i < 50; ++i) md5.Update(md5.Digest().substr(0, m));
  };

  // Owner key, then O: the padded user password encrypted with it.
  md5.Update(Trunc(owner));
  roundsMD5(16);
  // Key holds the owner key only until O is made; roundsRC4 reads it by reference and so works
  // with the document key when making U.
  Key = md5.Digest().substr(0, keyLen);
  TRC4 rc4(Key);
  // Revision 3 encrypts 19 more times with the key XORed with the round number.
  auto roundsRC4 = [&](std::string_view v) {
    // Expects rc4 freshly keyed with Key. The extra rounds leave it on the key of round 19, hence
    // the Restart before U.
    std::string s = rc4.CryptStr(v);
    if (Revision > 2) {
      const std::string base = Key;
      for (int i = 1; i <= 19; ++i) {
        std::string k = base;
        for (char& c : k) c = static_cast<char>(c ^ i);
        rc4.Restart(k);
        s = rc4.CryptStr(s);
      }
    }
    return s;
  };
  O = roundsRC4(Trunc(UserPassword));

  // The document key.
  md5.Restart();
  md5.Update(Trunc(UserPassword));
  md5.Update(O);
  md5.Update(LittleEndian(P, 4));
  md5.Update(ID);
  roundsMD5(keyLen);
  Key = md5.Digest().substr(0, keyLen);
  rc4.Restart(Key);

  if (Revision >= 3) {
    md5.Restart();
    md5.Update(Padding());
    md5.Update(ID);
    U = Trunc(roundsRC4(md5.Digest()));
  } else {
    U = rc4.CryptStr(Padding());
  }
}

std::string PasswordToAnsi(std::u16string_view password) {
  std::string bytes = WideToAnsi(password);
  // Converting back exposes characters the code page lacks; only then does the loop look for the
  // first one to name.
  if (AnsiToWide(bytes) == password) return bytes;
  for (size_t i = 0; i < password.size(); ++i) {
    const bool pair = password[i] >= 0xD800 && password[i] <= 0xDBFF && i + 1 < password.size();
    const std::u16string_view ch = password.substr(i, pair ? 2 : 1);
    if (AnsiToWide(WideToAnsi(ch)) == ch) continue;
    char32_t cp = ch[0];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (ch.size() == 2) cp = 0x10000 + ((cp - 0xD800) << 10) + (ch[1] - 0xDC00);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    throw EFolium(TErrorCode::kEncryption,
                  "The password holds \"" + WideToUtf8(ch) + "\" (" + code +
                      "), which 40-bit and 128-bit security cannot use: they take only characters of the "
                      "Windows-1252 code page. Choose 256-bit security or another password");
  }
  return bytes;
}

std::string Encrypt(std::string_view Data, int32_t ID, std::string_view Key) {
  TMD5 md5;
  md5.Update(Key);
  md5.Update(LittleEndian(ID, 3));
  md5.Update(std::string_view("\0\0", 2));
  // Five bytes more than the key, capped at the digest's 16: a 5-byte key gives 10, a 16-byte key
  // 16.
  const std::string k = md5.Digest().substr(0, std::min<size_t>(Key.size() + 5, 16));
  TRC4 rc4(k);
  return rc4.CryptStr(Data);
}

}  // namespace folium

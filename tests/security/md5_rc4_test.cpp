/*
 * Checks MD5 and RC4 against published results and then tests how their objects carry state
 * between calls. An MD5 object gathers updates until a digest closes the message, and an RC4
 * object moves along its keystream with each call until it is restarted with a key.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/number_text.h"
#include "security/md5.h"
#include "security/rc4.h"

namespace folium {
namespace {

// Upper-case hex, two digits a byte. The cast keeps bytes from 0x80 up from turning negative where
// char is signed.
std::string Hex(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += IntToAnsiHex(static_cast<uint8_t>(c), 2);
  return out;
}

// The inputs of 62 and 80 characters need a second 64-byte block, the first of them only because
// padding and length no longer fit.
TEST(TMD5, Rfc1321TestSuite) {
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5(c.input), c.digest) << '"' << c.input << '"';
}

TEST(TMD5, PiecewiseUpdatesEqualOneUpdate) {
  std::string data;
  // The cast keeps the low eight bits, so the values wrap around and cover bytes above 0x7F as
  // well.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
  // Split points around the 64-byte block and the 56-byte padding boundary.
  for (size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
    TMD5 md5;
    md5.Update(data.substr(0, split));
    md5.Update(data.substr(split));
    EXPECT_EQ(md5.DigestAscii(), MD5(data)) << split;
  }
}

TEST(TMD5, DigestFinalisesOnceAndUpdateStartsANewMessage) {
  TMD5 md5;
  md5.Update("abc");
  const std::string first = md5.Digest();
  EXPECT_EQ(first.size(), 16u);
  // Asking again must return the stored result; padding the message a second time would change it.
  EXPECT_EQ(md5.Digest(), first);
  EXPECT_EQ(md5.DigestAscii(), "900150983CD24FB0D6963F7D28E17F72");
  md5.Update("a");  // a new message, not "abca"
  EXPECT_EQ(md5.DigestAscii(), "0CC175B9C0F1B6A831C399E269772661");
  md5.Restart();
  EXPECT_EQ(md5.DigestAscii().size(), 32u);
}

TEST(TRC4, PublishedVectors) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
  };
  for (const auto& c : cases) {
    // A new object for each vector, since the keystream position carries over between calls.
    TRC4 rc4(c.key);
    EXPECT_EQ(Hex(rc4.CryptStr(c.plain)), c.cipher);
  }
}

TEST(TRC4, KeystreamContinuesAcrossCallsAndRestarts) {
  // RFC 6229, 40-bit key 0102030405: keystream bytes 0..15 and 16..31.
  TRC4 rc4(std::string("\x01\x02\x03\x04\x05", 5));
  // RC4 XORs the data with its keystream, so encrypting zeros shows the keystream itself.
  const std::string zeros(16, '\0');
  EXPECT_EQ(Hex(rc4.CryptStr(zeros)), "B2396305F03DC027CCC3524A0A1118A8");
  // The second call continues at byte 16. Starting over would repeat the line above.
  EXPECT_EQ(Hex(rc4.CryptStr(zeros)), "6982944F18FC82D589C403A47A0D0919");
  // Restart sets the key up again and returns to byte 0, and the in-place Crypt must then give the
  // same bytes as CryptStr did.
  rc4.Restart(std::string("\x01\x02\x03\x04\x05", 5));
  std::string buf = zeros;
  rc4.Crypt(buf.data(), 16);
  EXPECT_EQ(Hex(buf), "B2396305F03DC027CCC3524A0A1118A8");
}

}  // namespace
}  // namespace folium

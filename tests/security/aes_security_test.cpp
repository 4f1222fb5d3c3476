/*
 * Checks the password handling, key entries and data encryption of the AES security code, together
 * with the code page rule for passwords of the older revisions. Passwords are first prepared as
 * bytes, then hashed with salts into the U and O entries, which the tests recompute from the salts
 * stored inside them. Keys, salts and initialisation vectors are random, so the tests compare
 * sizes, relations and round trips and not fixed output.
 */
#include "security/aes_security.h"

#include <gtest/gtest.h>

#include <string>

#include <folium/core/exception.h>
#include <folium/pdf/permissions.h>

#include "security/standard_security.h"
#include "support/test_support.h"

namespace folium {
namespace {

TEST(AesSecurity, PasswordsArePreparedBySaslPrep) {
  const struct {
    std::u16string password;
    std::string prepared;
  } cases[] = {
      {u"", ""},
      {u"user-secret", "user-secret"},
      {u"\u03A9", "\xCE\xA9"},                    // UTF-8
      {u"a\u00A0b", "a b"},                       // non-ASCII space becomes a space
      {u"pa\u00ADss", "pass"},                    // soft hyphen maps to nothing
      {u"\uFB01x", "fix"},                        // compatibility normalisation (NFKC)
      {u"\u2168", "IX"},                          // the Roman numeral nine
      {u"A\u030A", "\xC3\x85"},                   // composed
      {u"\U0001F600", "\xF0\x9F\x98\x80"},        // outside the BMP
      {std::u16string(200, u'x'), std::string(127, 'x')},  // cut to 127 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareAesPassword(c.password), c.prepared) << c.prepared;
  // A control character, a private use character, and a Latin letter between right-to-left
  // letters: SASLprep prohibits the first two outright and the third for mixing directions.
  for (const std::u16string bad : {u"bell\u0007", u"\uE000private", u"\u05D0a\u05D1"}) {
    try {
      PrepareAesPassword(bad);
      // Reached only when nothing was thrown. The failure is recorded and the loop goes on to the
      // next password.
      ADD_FAILURE() << "accepted a prohibited password";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kEncryption) << e.what();
      EXPECT_NE(std::string(e.what()).find("cannot be used for 256-bit security"), std::string::npos) << e.what();
    }
  }
}

TEST(AesSecurity, RevisionTwoAndThreePasswordsMustFitTheCodePage) {
  // Each character becomes one Windows-1252 byte: U+00E9 is E9 and the euro sign is 80.
  EXPECT_EQ(PasswordToAnsi(u"caf\u00E9 \u20AC"), "caf\xE9 \x80");
  const struct {
    std::u16string password;
    const char* named;
  } bad[] = {{u"\u03A9", "\"\u03A9\" (U+03A9)"}, {u"ok\U0001F600", "\"\U0001F600\" (U+1F600)"}};
  // The message must name the offending character. The second case is a surrogate pair in UTF-16
  // and has to be reported as the single code point U+1F600.
  for (const auto& c : bad) {
    try {
      PasswordToAnsi(c.password);
      ADD_FAILURE() << c.named;
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kEncryption) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Windows-1252"), std::string::npos) << e.what();
    }
  }
}

// Each password's hash over its validation salt gives the first 32 bytes of
// its entry (the owner's over U too). Unwrapping OE and UE is judged by the
// readers in the document tests.
TEST(AesSecurity, EntriesValidateBothPasswordsAndWrapTheKey) {
  const std::string owner = PrepareAesPassword(u"\u03A9\u03A9"), user = PrepareAesPassword(u"\u03A9");
  const TAesKeys k = CalculateAesKeys(owner, user, kPermissionsNone);
  // U and O are a 32-byte hash, an 8-byte validation salt and an 8-byte key salt. The sizes are
  // asserted first because the substr calls below rely on them.
  ASSERT_EQ(k.U.size(), 48u);
  ASSERT_EQ(k.O.size(), 48u);
  ASSERT_EQ(k.UE.size(), 32u);
  ASSERT_EQ(k.OE.size(), 32u);
  ASSERT_EQ(k.Perms.size(), 16u);
  ASSERT_EQ(k.Key.size(), 32u);
  EXPECT_EQ(AesPasswordHash(user, k.U.substr(32, 8), ""), k.U.substr(0, 32));
  // The owner's hash takes in all 48 bytes of U, so O has to be calculated after U and is valid
  // only with it.
  EXPECT_EQ(AesPasswordHash(owner, k.O.substr(32, 8), k.U), k.O.substr(0, 32));
  // The owner password must fail against the user's entry; otherwise the two matches above would
  // prove little.
  EXPECT_NE(AesPasswordHash(owner, k.U.substr(32, 8), ""), k.U.substr(0, 32));
  // Two calls never share a key or salts.
  const TAesKeys again = CalculateAesKeys(owner, user, kPermissionsNone);
  EXPECT_NE(again.Key, k.Key);
  EXPECT_NE(again.U, k.U);
}

TEST(AesSecurity, DataRoundTripsWithAFreshIv) {
  const std::string key = RandomBytes(32);
  for (const std::string& data : {std::string(), std::string("x"), std::string(16, 'a'), std::string(1000, '\0')}) {
    const std::string a = EncryptAes(data, key), b = EncryptAes(data, key);
    // The output is a 16-byte vector plus the padded data, and padding is added even to full
    // blocks: 0 or 1 bytes give 32, 16 give 48, and 1000 give 16 + 63 * 16 = 1024.
    EXPECT_EQ(a.size(), 16 + (data.size() / 16 + 1) * 16);
    // The first block is the vector, which must differ even for equal data under the same key.
    EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
    EXPECT_EQ(DecryptAes(a, key), data);
  }
  // After the 16-byte vector only 4 bytes remain, which is not a whole cipher block.
  EXPECT_EQ(test::ErrorCodeOf([&] { DecryptAes(std::string(20, 'x'), key); }), TErrorCode::kMalformedInput);
}

}  // namespace
}  // namespace folium

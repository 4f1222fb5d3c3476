#include "security/standard_security.h"

#include <gtest/gtest.h>

#include <string>

#include <folium/pdf/permissions.h>

namespace folium {
namespace {

const std::string kId = "0123456789ABCDEF";
const std::string kPaddingHead("\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08", 16);

struct TKeys {
  std::string O, U, Key;
};

TKeys Keys(const std::string& owner, const std::string& user, int32_t keyLen, int32_t revision,
           int32_t p = kPermissionsNone) {
  TKeys k;
  CalculateKeys(owner, user, kId, p, keyLen, k.O, k.U, k.Key, revision);
  return k;
}

TEST(StandardSecurity, SizesOfEntriesAndKeys) {
  const TKeys k40 = Keys("owner", "user", 5, 2);
  EXPECT_EQ(k40.O.size(), 32u);
  EXPECT_EQ(k40.U.size(), 32u);
  EXPECT_EQ(k40.Key.size(), 5u);
  const TKeys k128 = Keys("owner", "user", 16, 3);
  EXPECT_EQ(k128.O.size(), 32u);
  EXPECT_EQ(k128.U.size(), 32u);
  EXPECT_EQ(k128.Key.size(), 16u);
  // Revision 3: U is 16 encrypted bytes followed by the first 16 bytes of the padding.
  EXPECT_EQ(k128.U.substr(16), kPaddingHead);
}

TEST(StandardSecurity, PasswordRules) {
  for (int32_t rev : {2, 3}) {
    const int32_t len = rev == 2 ? 5 : 16;
    // An empty owner password acts as the user password.
    EXPECT_EQ(Keys("", "user", len, rev).O, Keys("user", "user", len, rev).O);
    // Only the first 32 bytes of a password count.
    const std::string p32(32, 'x');
    EXPECT_EQ(Keys(p32 + "tail", p32 + "more", len, rev).O, Keys(p32, p32, len, rev).O);
    EXPECT_EQ(Keys(p32 + "tail", p32 + "more", len, rev).Key, Keys(p32, p32, len, rev).Key);
    // The permissions are part of the key.
    EXPECT_NE(Keys("o", "u", len, rev).Key, Keys("o", "u", len, rev, kPermissionsNone | kPermissionPrint).Key);
  }
}

TEST(StandardSecurity, PermissionValues) {
  EXPECT_EQ(kPermissionsNone, 2147479744);
  EXPECT_EQ(kPermissionsNone | kPermissionPrint, 2147481796);
  EXPECT_EQ(kPermissionsNone | kPermissionModify, 2147481064);
  EXPECT_EQ(kPermissionsNone | kPermissionExtraction, 2147480272);
  EXPECT_EQ(kPermissionsNone | kPermissionPrint | kPermissionExtraction | kPermissionModify, 2147483644);
}

TEST(StandardSecurity, EncryptIsItsOwnInverseAndDependsOnTheObject) {
  const std::string key = Keys("o", "u", 16, 3).Key;
  const std::string data = "BT /F1 12 Tf (Hello) Tj ET";
  const std::string once = Encrypt(data, 7, key);
  EXPECT_EQ(once.size(), data.size());
  EXPECT_NE(once, data);
  EXPECT_EQ(Encrypt(once, 7, key), data);
  EXPECT_NE(Encrypt(data, 8, key), once);
  // Only the low three bytes of the object number enter the key.
  EXPECT_EQ(Encrypt(data, 7 + (1 << 24), key), once);
}

}  // namespace
}  // namespace folium

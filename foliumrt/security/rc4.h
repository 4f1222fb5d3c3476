#pragma once
// The RC4 stream cipher. Encryption and decryption are the same operation.

#include <cstdint>
#include <string>
#include <string_view>

namespace folium {

class TRC4 {
 public:
  explicit TRC4(std::string_view key) { Restart(key); }

  // Runs the key schedule again; the keystream starts over.
  void Restart(std::string_view key) noexcept;
  // Transforms size bytes in place, continuing the keystream.
  void Crypt(void* data, int32_t size) noexcept;
  // Returns a transformed copy.
  std::string CryptStr(std::string_view str);

 private:
  uint8_t state[256];
  int32_t x = 0;
  int32_t y = 0;
};

}  // namespace folium

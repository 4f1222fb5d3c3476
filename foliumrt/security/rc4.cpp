/*
 * Keeps a 256-byte permutation set up by Restart and two indices that Crypt advances, so
 * successive calls continue one keystream, and decrypting needs a Restart with the same key.
 */
#include "security/rc4.h"

#include <utility>

namespace folium {

void TRC4::Restart(std::string_view key) noexcept {
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  x = 0;
  y = 0;
  // An empty key leaves the identity permutation; the loop below would take a remainder by zero.
  if (key.empty()) return;
  uint8_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state[i] + static_cast<uint8_t>(key[i % key.size()]));
    std::swap(state[i], state[j]);
  }
}

void TRC4::Crypt(void* data, int32_t size) noexcept {
  auto* p = static_cast<uint8_t*>(data);
  for (int32_t k = 0; k < size; ++k) {
    x = (x + 1) & 0xFF;
    y = (y + state[x]) & 0xFF;
    std::swap(state[x], state[y]);
    p[k] ^= state[(state[x] + state[y]) & 0xFF];
  }
}

std::string TRC4::CryptStr(std::string_view str) {
  std::string out(str);
  Crypt(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

}  // namespace folium

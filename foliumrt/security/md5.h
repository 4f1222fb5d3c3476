#pragma once
// The MD5 message digest (RFC 1321).

#include <cstdint>
#include <string>
#include <string_view>

namespace folium {

class TMD5 {
 public:
  TMD5() { Restart(); }

  // Starts a new message.
  void Restart() noexcept;
  // Appends bytes to the message; the first Update after Digest starts a new message.
  void Update(std::string_view data) noexcept { Update(data.data(), static_cast<int32_t>(data.size())); }
  void Update(const void* data, int32_t size) noexcept;
  // The 16-byte digest. The first call finalises the message; later calls return the same bytes.
  std::string Digest();
  // The digest as exactly 32 upper-case hexadecimal characters.
  std::string DigestAscii();

 private:
  void Transform(const uint8_t* block) noexcept;

  uint32_t state[4];
  uint8_t buffer[64];
  int32_t bufPtr;  // pending bytes 0..63, or 64 once finalised
  uint64_t bitCount;
};

// Upper-case hexadecimal MD5 digest of data.
std::string MD5(std::string_view data);

}  // namespace folium

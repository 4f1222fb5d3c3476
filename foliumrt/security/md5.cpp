/*
 * Computes MD5 digests of a message that may arrive in pieces. Update hands full 64-byte blocks to
 * Transform and keeps the rest in buffer; Digest pads the message, pushes the padding through
 * Update as well, and reads the result out of state. Setting bufPtr to 64 marks the message as
 * finished, so repeated Digest calls agree and the next Update begins a new message.
 */
#include "security/md5.h"

#include <cstring>

#include "core/number_text.h"

namespace folium {
namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// s must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kShift runs from 4
// to 23.
inline uint32_t Rotl(uint32_t v, int s) noexcept { return (v << s) | (v >> (32 - s)); }

}  // namespace

void TMD5::Restart() noexcept {
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
  bufPtr = 0;
  bitCount = 0;
}

void TMD5::Transform(const uint8_t* block) noexcept {
  uint32_t m[16];
  // Assembling the words byte by byte, lowest first, works on any byte order and needs no
  // alignment of block.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{block[4 * i]} | (uint32_t{block[4 * i + 1]} << 8) | (uint32_t{block[4 * i + 2]} << 16) |
           (uint32_t{block[4 * i + 3]} << 24);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // The mask takes the index modulo 16, so each group of 16 steps uses every word once: i = 16
      // gives 81 & 15 = 1, i = 17 gives 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + m[g], kShift[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void TMD5::Update(const void* data, int32_t size) noexcept {
  if (bufPtr == 64) Restart();  // the digest was taken: this is a new message
  // Comes after the restart test, so even an empty Update following Digest begins a new message.
  if (size <= 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  auto n = static_cast<size_t>(size);
  bitCount += static_cast<uint64_t>(n) * 8;
  // With 60 bytes pending and 100 new ones, 4 complete the buffer, 64 go straight to Transform and
  // 32 stay pending.
  if (bufPtr > 0) {
    const size_t take = std::min(n, static_cast<size_t>(64 - bufPtr));
    std::memcpy(buffer + bufPtr, p, take);
    bufPtr += static_cast<int32_t>(take);
    p += take;
    n -= take;
    if (bufPtr < 64) return;
    Transform(buffer);
    bufPtr = 0;
  }
  // Whole blocks straight from the caller's data; only the tail is buffered.
  while (n >= 64) {
    Transform(p);
    p += 64;
    n -= 64;
  }
  std::memcpy(buffer, p, n);
  bufPtr = static_cast<int32_t>(n);
}

std::string TMD5::Digest() {
  if (bufPtr != 64) {
    const uint64_t bits = bitCount;
    uint8_t pad[72] = {0x80};
    // Leaves 8 bytes of the last block for the length: 3 pending bytes take 53, and 3 + 53 + 8 =
    // 64. With 56 pending the length no longer fits, so 64 are added and a second block is filled;
    // that case needs all 72 bytes of pad.
    const size_t padLen = (bufPtr < 56) ? static_cast<size_t>(56 - bufPtr) : static_cast<size_t>(120 - bufPtr);
    for (int i = 0; i < 8; ++i) pad[padLen + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    const uint64_t saved = bitCount;
    Update(pad, static_cast<int32_t>(padLen + 8));
    bitCount = saved;
    bufPtr = 64;
  }
  std::string out(16, '\0');
  for (int i = 0; i < 16; ++i) out[static_cast<size_t>(i)] = static_cast<char>(state[i / 4] >> (8 * (i % 4)));
  return out;
}

std::string TMD5::DigestAscii() {
  std::string out;
  for (char c : Digest()) out += IntToAnsiHex(static_cast<uint8_t>(c), 2);
  return out;
}

std::string MD5(std::string_view data) {
  TMD5 md5;
  md5.Update(data);
  return md5.DigestAscii();
}

}  // namespace folium

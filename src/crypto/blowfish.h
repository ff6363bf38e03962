// Blowfish internals shared by the block functions and the CBC fast path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiread {

// The key schedule: the whole cipher context.
struct BlowfishKey {
  uint32_t p[18];
  uint32_t s[4][256];
};
static_assert(sizeof(BlowfishKey) == 4168);

inline uint32_t BlowfishF(const BlowfishKey& key, uint32_t x) {
  return ((key.s[0][x >> 24] + key.s[1][(x >> 16) & 0xff]) ^ key.s[2][(x >> 8) & 0xff]) + key.s[3][x & 0xff];
}

// One block as its two halves (left, right); the result comes back in the same places.
inline void BlowfishEncipherWords(const BlowfishKey& key, uint32_t& left, uint32_t& right) {
  uint32_t l = left ^ key.p[0];
  uint32_t r = right;
  for (int i = 1; i < 17; i += 2) {
    r ^= BlowfishF(key, l) ^ key.p[i];
    l ^= BlowfishF(key, r) ^ key.p[i + 1];
  }
  left = r ^ key.p[17];
  right = l;
}

inline void BlowfishDecipherWords(const BlowfishKey& key, uint32_t& left, uint32_t& right) {
  uint32_t l = left ^ key.p[17];
  uint32_t r = right;
  for (int i = 16; i > 0; i -= 2) {
    r ^= BlowfishF(key, l) ^ key.p[i];
    l ^= BlowfishF(key, r) ^ key.p[i - 1];
  }
  left = r ^ key.p[0];
  right = l;
}

// CBC-deciphers `blocks` 8-byte blocks of data in place, chaining from iv, and leaves
// the last ciphertext block in iv. Large buffers are split between two threads.
void BlowfishCbcDecipher(const BlowfishKey& key, uint8_t* iv, uint8_t* data, size_t blocks);

}  // namespace lumiread

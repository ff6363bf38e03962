// Fast CBC deciphering for Blowfish. Each plaintext block depends only on two
// ciphertext blocks, so several blocks are deciphered side by side (hiding the
// latency of the table look-ups) and large buffers are split between two threads.
#include <bit>
#include <cstring>
#include <system_error>
#include <thread>

#include "crypto/blowfish.h"

namespace lumiread {
namespace {

static_assert(std::endian::native == std::endian::little, "blocks are loaded as little-endian words");

constexpr size_t kLanes = 4;
constexpr size_t kThreadThreshold = size_t{1} << 20;  // bytes; below this a thread costs more than it saves

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// The rounds of BlowfishDecipherWords, run on kLanes blocks at once.
void DecipherLanes(const BlowfishKey& key, uint32_t (&l)[kLanes], uint32_t (&r)[kLanes]) {
#pragma GCC unroll 4
  for (size_t n = 0; n < kLanes; ++n) l[n] ^= key.p[17];
#pragma GCC unroll 8
  for (int i = 16; i > 0; i -= 2) {
#pragma GCC unroll 4
    for (size_t n = 0; n < kLanes; ++n) r[n] ^= BlowfishF(key, l[n]) ^ key.p[i];
#pragma GCC unroll 4
    for (size_t n = 0; n < kLanes; ++n) l[n] ^= BlowfishF(key, r[n]) ^ key.p[i - 1];
  }
#pragma GCC unroll 4
  for (size_t n = 0; n < kLanes; ++n) {
    const uint32_t left = r[n] ^ key.p[0];
    r[n] = l[n];
    l[n] = left;
  }
}

// Deciphers one run of blocks front to back; `previous` is the ciphertext block
// before the run, saved by the caller before anything could overwrite it.
void DecipherRun(const BlowfishKey& key, uint64_t previous, uint8_t* data, size_t blocks) {
  for (; blocks >= kLanes; blocks -= kLanes, data += 8 * kLanes) {
    uint64_t cipher[kLanes];
    uint32_t l[kLanes];
    uint32_t r[kLanes];
    for (size_t n = 0; n < kLanes; ++n) {
      cipher[n] = Load64(data + 8 * n);
      l[n] = static_cast<uint32_t>(cipher[n]);
      r[n] = static_cast<uint32_t>(cipher[n] >> 32);
    }
    DecipherLanes(key, l, r);
    for (size_t n = 0; n < kLanes; ++n) {
      const uint64_t chain = n == 0 ? previous : cipher[n - 1];
      Store64(data + 8 * n, (uint64_t{r[n]} << 32 | l[n]) ^ chain);
    }
    previous = cipher[kLanes - 1];
  }
  for (; blocks > 0; --blocks, data += 8) {
    const uint64_t cipher = Load64(data);
    uint32_t l = static_cast<uint32_t>(cipher);
    uint32_t r = static_cast<uint32_t>(cipher >> 32);
    BlowfishDecipherWords(key, l, r);
    Store64(data, (uint64_t{r} << 32 | l) ^ previous);
    previous = cipher;
  }
}

}  // namespace

void BlowfishCbcDecipher(const BlowfishKey& key, uint8_t* iv, uint8_t* data, size_t blocks) {
  if (blocks == 0) return;
  const uint64_t last = Load64(data + 8 * (blocks - 1));
  const uint64_t first_previous = Load64(iv);
  if (blocks * 8 >= kThreadThreshold) {
    const size_t half = blocks / 2;
    // Saved before either half starts: the first half overwrites it.
    const uint64_t second_previous = Load64(data + 8 * (half - 1));
    try {
      std::thread helper(DecipherRun, std::cref(key), second_previous, data + 8 * half, blocks - half);
      DecipherRun(key, first_previous, data, half);
      helper.join();
      Store64(iv, last);
      return;
    } catch (const std::system_error&) {
      // No thread to be had: nothing was touched yet, so do it all on this one.
    }
  }
  DecipherRun(key, first_previous, data, blocks);
  Store64(iv, last);
}

}  // namespace lumiread

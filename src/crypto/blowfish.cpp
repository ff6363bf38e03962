// The Blowfish descriptor: block functions and the key schedule.
#include "crypto/blowfish.h"

#include <cstring>

#include "crypto/blowfish_tables.h"
#include "crypto/cipher.h"

namespace lumiread {
namespace {

// Also the value every block function returns, so callers can learn the block size by passing a
// null context.
constexpr size_t kBlockSize = 8;
constexpr size_t kMaxKeyLength = 56;

// Blocks are two little-endian words, whatever the host order.
uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

size_t EncipherBlock(const void* context, const uint8_t* in, uint8_t* out) {
  // A null context is the size query in the descriptor contract: CipherRun calls encipher_block
  // with nulls to learn b.
  if (context == nullptr) return kBlockSize;
  uint32_t left = LoadLe32(in);
  uint32_t right = LoadLe32(in + 4);
  BlowfishEncipherWords(*static_cast<const BlowfishKey*>(context), left, right);
  StoreLe32(out, left);
  StoreLe32(out + 4, right);
  return kBlockSize;
}

size_t DecipherBlock(const void* context, const uint8_t* in, uint8_t* out) {
  if (context == nullptr) return kBlockSize;
  uint32_t left = LoadLe32(in);
  uint32_t right = LoadLe32(in + 4);
  BlowfishDecipherWords(*static_cast<const BlowfishKey*>(context), left, right);
  StoreLe32(out, left);
  StoreLe32(out + 4, right);
  return kBlockSize;
}

// The published schedule. Both directions use it. An empty key leaves the P-array
// as the tables give it (there are no key bytes to mix in).
size_t KeySchedule(void* context, const uint8_t* key, size_t key_length) {
  // A null context asks for the context size and does no work.
  if (context == nullptr) return sizeof(BlowfishKey);
  auto& k = *static_cast<BlowfishKey*>(context);
  // Longer keys are cut: with a 60-byte key, only the first 56 bytes are used.
  if (key_length > kMaxKeyLength) key_length = kMaxKeyLength;
  std::memcpy(k.p, kBlowfishInitialP, sizeof k.p);
  std::memcpy(k.s, kBlowfishInitialS, sizeof k.s);
  if (key_length > 0) {
    // Key bytes repeat cyclically, with the earliest byte landing in the high bits of each word.
    // With a 3-byte key k0 k1 k2, P[0] is XORed with k0k1k2k0 and P[1] with k1k2k0k1.
    size_t next = 0;
    for (uint32_t& word : k.p) {
      uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) {
        bits = bits << 8 | key[next];
        next = next + 1 == key_length ? 0 : next + 1;
      }
      word ^= bits;
    }
  }
  // An all-zero block is enciphered repeatedly with the tables as they are being rewritten. Each
  // output pair replaces the next two entries, giving 9 encryptions for P and then 4 × 128 for the
  // S-boxes, chaining left and right throughout.
  uint32_t left = 0;
  uint32_t right = 0;
  for (size_t i = 0; i < 18; i += 2) {
    BlowfishEncipherWords(k, left, right);
    k.p[i] = left;
    k.p[i + 1] = right;
  }
  for (auto& box : k.s) {
    for (size_t i = 0; i < 256; i += 2) {
      BlowfishEncipherWords(k, left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  return sizeof(BlowfishKey);
}

}  // namespace

// Fields are in declaration order: context size, key limit, block size, no setup, the two key
// schedules, then the two block functions.
const CipherDescriptor kBlowfish = {
    sizeof(BlowfishKey), kMaxKeyLength, kBlockSize,    nullptr,
    KeySchedule,         KeySchedule,   EncipherBlock, DecipherBlock,
};

}  // namespace lumiread

// The generic cipher operations: key set-up and the CBC mode over any descriptor.
#include "crypto/cipher.h"

#include <algorithm>
#include <cstring>

#include "crypto/blowfish.h"

namespace lumiread {
namespace {

// This is the size of the stack copy in DecipherCbcBlocks; CipherRun rejects any cipher with a
// larger block.
constexpr size_t kMaxBlockSize = 32;

void XorBlock(uint8_t* block, const uint8_t* with, size_t size) {
  for (size_t i = 0; i < size; ++i) block[i] ^= with[i];
}

size_t EncipherCbc(const CipherDescriptor& cipher, const void* context, uint8_t* iv, uint8_t* data,
                   size_t length, size_t b) {
  // A partial last block is enciphered as a whole block, using whatever bytes follow length. With
  // b = 8 and length 13, blocks 0–1 (bytes 0–15) are enciphered, data[16] = 3, and the result is
  // 17.
  const size_t tail = length % b;
  const size_t blocks = length / b + (tail != 0);
  const uint8_t* previous = iv;
  for (size_t i = 0; i < blocks; ++i) {
    uint8_t* block = data + i * b;
    XorBlock(block, previous, b);
    cipher.encipher_block(context, block, block);
    previous = block;
  }
  // Leaving the last ciphertext block in iv lets the next call continue the chain. A zero length
  // leaves iv unchanged.
  if (blocks > 0) std::memcpy(iv, previous, b);
  if (tail == 0) return length;
  data[blocks * b] = static_cast<uint8_t>(b - tail);
  return blocks * b + 1;
}

// Back to front, so each block's predecessor is still ciphertext when it is needed.
void DecipherCbcBlocks(const CipherDescriptor& cipher, const void* context, uint8_t* iv, uint8_t* data,
                       size_t blocks, size_t b) {
  // The last ciphertext block must be copied before deciphering in place overwrites it, because it
  // becomes the new IV. The caller guarantees blocks > 0.
  uint8_t last[kMaxBlockSize];
  std::memcpy(last, data + (blocks - 1) * b, b);
  for (size_t i = blocks; i-- > 0;) {
    uint8_t* block = data + i * b;
    cipher.decipher_block(context, block, block);
    XorBlock(block, i == 0 ? iv : block - b, b);
  }
  std::memcpy(iv, last, b);
}

size_t DecipherCbc(const CipherDescriptor& cipher, const void* context, uint8_t* iv, uint8_t* data,
                   size_t length, size_t b) {
  const size_t blocks = length / b;
  if (blocks > 0) {
    // The descriptor's identity selects the Blowfish fast path, which reads the context as a
    // BlowfishKey.
    if (&cipher == &kBlowfish) {
      BlowfishCbcDecipher(*static_cast<const BlowfishKey*>(context), iv, data, blocks);
    } else {
      DecipherCbcBlocks(cipher, context, iv, data, blocks, b);
    }
  }
  if (length % b == 0) return length;
  // The trailer comes from outside: never report more bytes than were deciphered,
  // and never wrap below zero.
  const size_t fill = data[length - 1] % b;
  const size_t plain = length - 1 >= fill ? length - 1 - fill : 0;
  return std::min(plain, blocks * b);
}

}  // namespace

void CipherSetKey(const CipherDescriptor& cipher, void* context, const uint8_t* key, size_t key_length,
                  CipherDirection direction) {
  // The context must already hold cipher.context_size bytes; setup runs first when the cipher has
  // one.
  if (cipher.setup != nullptr) cipher.setup(context);
  if (direction == CipherDirection::kEncipher) {
    cipher.encipher_key(context, key, key_length);
  } else {
    cipher.decipher_key(context, key, key_length);
  }
}

size_t CipherRun(const CipherDescriptor& cipher, CipherMode mode, const void* context, uint8_t* iv,
                 uint8_t* data, size_t length, CipherDirection direction) {
  if (mode != CipherMode::kCbc) return 0;
  // A null context yields the block size without touching data.
  const size_t b = cipher.encipher_block(nullptr, nullptr, nullptr);
  // Zero would make the later length % b divide by zero.
  if (b == 0 || b > kMaxBlockSize) return 0;
  if (direction == CipherDirection::kEncipher) return EncipherCbc(cipher, context, iv, data, length, b);
  return DecipherCbc(cipher, context, iv, data, length, b);
}

}  // namespace lumiread

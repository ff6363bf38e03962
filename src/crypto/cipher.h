// Table-driven block ciphers and the CBC mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiread {

enum class CipherDirection { kEncipher, kDecipher };
enum class CipherMode { kCbc };

// Describes one block cipher. Every function called with a null context does no
// work and returns its size: the key schedules the context size, the block
// functions the block size.
struct CipherDescriptor {
  size_t context_size;
  size_t max_key_length;  // longer keys are cut to this length
  size_t block_size;
  size_t (*setup)(void* context);  // optional, null when the cipher needs none
  size_t (*encipher_key)(void* context, const uint8_t* key, size_t key_length);
  size_t (*decipher_key)(void* context, const uint8_t* key, size_t key_length);
  size_t (*encipher_block)(const void* context, const uint8_t* in, uint8_t* out);
  size_t (*decipher_block)(const void* context, const uint8_t* in, uint8_t* out);
};

// Blowfish (16 rounds, pi-derived tables) with each 8-byte block loaded and stored
// as two little-endian 32-bit words. Context 4168 bytes, keys up to 56 bytes.
extern const CipherDescriptor kBlowfish;

// Runs the key schedule of the given direction into the context.
void CipherSetKey(const CipherDescriptor& cipher, void* context, const uint8_t* key, size_t key_length,
                  CipherDirection direction);

// Enciphers or deciphers data in place and returns the result length.
// Enciphering processes ceil(length / b) blocks (the buffer must have room for the
// last block and one more byte) and, when length is not a multiple of the block size
// b, writes one trailer byte (b - length mod b) after the last block: the result is
// ceil(length / b) * b + 1. Deciphering processes floor(length / b) blocks; when
// length is not a multiple of b its last byte t is that trailer and the result is
// length - 1 - (t mod b), never more than the bytes deciphered and never below 0 (the
// trailer comes from outside). The IV (one block) is updated to the last ciphertext
// block, so consecutive calls chain. Returns 0 and does nothing for a cipher whose
// block exceeds 32 bytes.
size_t CipherRun(const CipherDescriptor& cipher, CipherMode mode, const void* context, uint8_t* iv,
                 uint8_t* data, size_t length, CipherDirection direction);

}  // namespace lumiread

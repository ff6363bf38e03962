// Table-driven message digests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiread {

struct DigestDescriptor {
  size_t context_size;
  size_t digest_length;
  void (*init)(void* context, uintptr_t parameter);
  void (*update)(void* context, const uint8_t* data, size_t length);
  size_t (*final)(void* context, uint8_t* out);  // returns the digest length
  // Optional; when null, DigestKeyed absorbs the key with update.
  void (*keyed_init)(void* context, const uint8_t* key, size_t key_length);
};

// SHA-256 (FIPS 180-2, big-endian digest bytes). Context 212 bytes, digest 32 bytes.
// Its init ignores the parameter.
extern const DigestDescriptor kSha256;

// init(parameter); absorb the key if one is given; absorb the data; final.
// If 1 <= out_length < digest length only the first out_length bytes are written,
// otherwise the whole digest. Returns the number of bytes written; 0 (nothing
// written) for a digest whose context exceeds 512 bytes or whose digest exceeds 64.
size_t DigestKeyed(uintptr_t parameter, uint8_t* out, size_t out_length, const uint8_t* data, size_t length,
                   const uint8_t* key, size_t key_length, const DigestDescriptor& digest);

}  // namespace lumiread

// The generic digest operation over any descriptor.
#include "crypto/digest.h"

#include <cstring>

namespace lumiread {
namespace {

constexpr size_t kMaxContextSize = 512;
constexpr size_t kMaxDigestLength = 64;

}  // namespace

size_t DigestKeyed(uintptr_t parameter, uint8_t* out, size_t out_length, const uint8_t* data, size_t length,
                   const uint8_t* key, size_t key_length, const DigestDescriptor& digest) {
  if (digest.context_size > kMaxContextSize || digest.digest_length > kMaxDigestLength) return 0;
  // Aligned so that any descriptor's context struct can be placed in it.
  alignas(std::max_align_t) uint8_t context[kMaxContextSize];
  digest.init(context, parameter);
  // A null key gives a plain digest. Without keyed_init, the key is simply hashed as a prefix of
  // the data.
  if (key != nullptr) {
    if (digest.keyed_init != nullptr) {
      digest.keyed_init(context, key, key_length);
    } else {
      digest.update(context, key, key_length);
    }
  }
  digest.update(context, data, length);
  size_t written;
  // Truncation goes through a temporary buffer. An out_length of 0, or one at least the digest
  // length, needs room for the whole digest.
  if (out_length >= 1 && out_length < digest.digest_length) {
    uint8_t whole[kMaxDigestLength];
    digest.final(context, whole);
    std::memcpy(out, whole, out_length);
    explicit_bzero(whole, sizeof whole);
    written = out_length;
  } else {
    written = digest.final(context, out);
  }
  // The context has absorbed the key.
  explicit_bzero(context, sizeof context);
  return written;
}

}  // namespace lumiread

/*
 * Produces the 32-byte archive key in secure buffers: copied from raw bytes, parsed from 64 hex
 * digits, or built in from three parts combined at run time. ResolveArchiveKey chooses among the
 * explicit hex text, the environment variable and the built-in key, in that order. Every
 * successful path ends in FromBytes, which copies the bytes into a fresh secure buffer.
 */
#include "vfs/archive_key.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "crypto/digest.h"
#include "platform/secure_memory.h"
#include "text/decimal_text.h"

namespace lumiread {
namespace {

// Three parts of the built-in key's source material, kept apart and combined only
// at run time.
const uint8_t kPartA[16] = {0x4c, 0x9e, 0x21, 0xd7, 0x6a, 0x03, 0xb5, 0xe8,
                            0x17, 0xc2, 0x5f, 0x90, 0x3b, 0xa4, 0x7d, 0x16};

// This part's bytes come from the index alone, so no table of them is stored.
uint8_t PartB(size_t i) { return static_cast<uint8_t>((i * 0x9d + 0x3c) ^ (i << 3)); }

const uint8_t kPartC[8] = {0xe1, 0x52, 0x0f, 0xb9, 0x84, 0x2d, 0x76, 0xca};

}  // namespace

std::optional<ArchiveKey> ArchiveKey::FromBytes(const uint8_t* bytes) {
  SecureBuffer memory(kSize);
  if (!memory.valid()) return std::nullopt;
  std::memcpy(memory.data(), bytes, kSize);
  return ArchiveKey(std::move(memory));
}

std::optional<ArchiveKey> ArchiveKey::BuiltIn() {
  // The second half holds the mixed material; FromBytes copies the first half, which is the region
  // passed first to DigestKeyed.
  SecureBuffer memory(2 * kSize);
  if (!memory.valid()) return std::nullopt;
  uint8_t* material = memory.data() + kSize;
  for (size_t i = 0; i < kSize; ++i) material[i] = static_cast<uint8_t>(PartB(i) ^ kPartC[i % 8]);
  DigestKeyed(0, memory.data(), kSize, material, kSize, kPartA, sizeof kPartA, kSha256);
  return FromBytes(memory.data());
}

std::optional<ArchiveKey> ParseArchiveKeyHex(std::string_view hex) {
  if (hex.size() != 2 * ArchiveKey::kSize) return std::nullopt;
  SecureBuffer buffer(ArchiveKey::kSize);
  if (!buffer.valid()) return std::nullopt;
  uint8_t* bytes = buffer.data();
  bool valid = true;
  for (size_t i = 0; i < ArchiveKey::kSize && valid; ++i) {
    const int high = HexDigitValue(static_cast<unsigned char>(hex[2 * i]));
    const int low = HexDigitValue(static_cast<unsigned char>(hex[2 * i + 1]));
    valid = high >= 0 && low >= 0;
    // Example: the digits "4f" give 4 << 4 | 15 = 0x4F. A non-hex digit ends the loop, and the
    // whole text is rejected.
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return valid ? ArchiveKey::FromBytes(bytes) : std::nullopt;
}

std::optional<ArchiveKey> ResolveArchiveKey(std::string_view explicit_hex) {
  // A non-empty explicit text that is not a key gives nullopt; it never falls back to the variable
  // or the built-in key.
  if (!explicit_hex.empty()) return ParseArchiveKeyHex(explicit_hex);
  const char* variable = std::getenv(kArchiveKeyVariable);
  if (variable != nullptr && *variable != '\0') return ParseArchiveKeyHex(variable);
  return ArchiveKey::BuiltIn();
}

}  // namespace lumiread

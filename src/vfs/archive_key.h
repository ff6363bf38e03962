// The 32-byte key every entry of a book archive is enciphered and checked with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/secure_memory.h"

namespace lumiread {

// Key bytes in page-locked memory, wiped when the holder is destroyed. Move-only.
class ArchiveKey {
 public:
  static constexpr size_t kSize = 32;

  // The key the player's own books are built with. It is assembled at run time from
  // scattered parts, so the whole key never appears as one constant in the program.
  static std::optional<ArchiveKey> BuiltIn();
  static std::optional<ArchiveKey> FromBytes(const uint8_t* bytes);

  const uint8_t* data() const { return bytes_.data(); }

 private:
  explicit ArchiveKey(SecureBuffer bytes) : bytes_(std::move(bytes)) {}
  SecureBuffer bytes_;
};

// Exactly 64 hexadecimal digits (either case); nullopt otherwise.
std::optional<ArchiveKey> ParseArchiveKeyHex(std::string_view hex);

// The environment variable that names another archive key as 64 hex digits.
inline constexpr const char* kArchiveKeyVariable = "LUMIREAD_ARCHIVE_KEY";

// The key to use: the explicit hex text when not empty, else LUMIREAD_ARCHIVE_KEY when
// set and not empty, else the built-in key. nullopt when the chosen text is not a key.
std::optional<ArchiveKey> ResolveArchiveKey(std::string_view explicit_hex);

}  // namespace lumiread

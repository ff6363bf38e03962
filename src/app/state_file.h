// The enciphered per-user, per-book state file: a 32-byte SHA-256 digest over the IV
// and the plaintext, an 8-byte random IV, then the settings text (UTF-16LE, no
// byte-order mark, no terminator) enciphered with Blowfish-CBC under the settings key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_key.h"
#include "app/settings_store.h"

namespace lumiread {

// The file's bytes, or nullopt when the key is not a valid settings key or no random
// IV can be drawn.
std::optional<std::vector<uint8_t>> EncodeStateFile(const SettingsStore& store, const SecureBuffer& key);

// Parses the file into the store only when its digest matches; a foreign key, a
// damaged or short file give false and leave the store untouched.
bool DecodeStateFile(const uint8_t* data, size_t size, const SecureBuffer& key, SettingsStore& store);

// Encode and replace the file atomically, under SettingsLock.
bool SaveStateFile(const SettingsStore& store, const std::string& path, const SecureBuffer& key);

// Read and decode, under SettingsLock. False for a missing, foreign or damaged file.
bool LoadStateFile(const std::string& path, const SecureBuffer& key, SettingsStore& store);

// The file-name stem of a book's state file: the UTF-16LE bytes of the title as
// upper-case hexadecimal, high nibble first, cut to its last 130 digits.
std::string BookFileStem(std::u16string_view title);

}  // namespace lumiread

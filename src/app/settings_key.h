// The key that enciphers the per-user state files: derived from this machine and this
// user at run time, never stored, and kept only in locked memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/secure_memory.h"

namespace lumiread {

inline constexpr size_t kSettingsKeySize = 32;

// SHA-256 of a 64-byte block: the first 32 characters of the machine identifier
// (zero-padded), the user id as 4 little-endian bytes and a built-in constant.
SecureBuffer DeriveSettingsKey(std::string_view machine_id, uint32_t user_id);

// DeriveSettingsKey of /etc/machine-id (else /var/lib/dbus/machine-id; else an empty
// identifier, so that state still persists on a machine without one) and getuid().
SecureBuffer SettingsKey();

}  // namespace lumiread

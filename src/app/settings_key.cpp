/*
 * Derives the per-user settings key by packing the machine identifier, the user id and a fixed
 * constant into one 64-byte block in locked memory and hashing it with SHA-256. SettingsKey reads
 * the identifier from the first of two system files that yields text and passes it, with getuid(),
 * to DeriveSettingsKey.
 */
#include "app/settings_key.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "crypto/digest.h"
#include "platform/input_file.h"
#include "platform/secure_memory.h"

namespace lumiread {
namespace {

constexpr size_t kIdLength = 32;
constexpr uint8_t kConstant[28] = {0x7E, 0x0D, 0x0F, 0x96, 0x22, 0x80, 0xE8, 0x00, 0x4E, 0xC9,
                                   0x30, 0xF4, 0x33, 0x9D, 0x01, 0x7A, 0xA0, 0xD9, 0x71, 0x3A,
                                   0x5A, 0xF2, 0x97, 0xB2, 0xA4, 0x58, 0x78, 0xDB};
// The three parts fill the hashed block exactly: 32 bytes of identifier, 4 of user id and 28 of
// constant.
static_assert(kIdLength + 4 + sizeof kConstant == 64);

// The identifier's first line, at most kIdLength characters.
std::string ReadMachineId(const char* path) {
  InputFile file;
  if (!file.Open(path)) return {};
  // Reads at most kIdLength bytes; the resize keeps only the count Read returned, then the text is
  // cut at its first newline (none: all of it is kept).
  std::string id(kIdLength, '\0');
  id.resize(file.Read(id.data(), id.size()));
  return id.substr(0, id.find('\n'));
}

}  // namespace

SecureBuffer DeriveSettingsKey(std::string_view machine_id, uint32_t user_id) {
  SecureBuffer block(64);
  SecureBuffer key(kSettingsKeySize);
  if (!block.valid() || !key.valid()) return {};
  // An identifier longer than kIdLength bytes is cut to its first 32.
  std::memcpy(block.data(), machine_id.data(), std::min(machine_id.size(), kIdLength));
  // Little-endian: user id 1000 (0x3E8) is stored as E8 03 00 00.
  for (size_t i = 0; i < 4; ++i) block.data()[kIdLength + i] = static_cast<uint8_t>(user_id >> (8 * i));
  std::memcpy(block.data() + kIdLength + 4, kConstant, sizeof kConstant);
  DigestKeyed(0, key.data(), kSettingsKeySize, block.data(), 64, nullptr, 0, kSha256);
  return key;
}

SecureBuffer SettingsKey() {
  std::string id = ReadMachineId("/etc/machine-id");
  if (id.empty()) id = ReadMachineId("/var/lib/dbus/machine-id");
  SecureBuffer key = DeriveSettingsKey(id, static_cast<uint32_t>(::getuid()));
  // The identifier's characters are overwritten before the string's memory is released.
  std::fill(id.begin(), id.end(), '\0');
  return key;
}

}  // namespace lumiread

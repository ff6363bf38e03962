// The key that enciphers the per-user state files: derived from this machine and this
// user at run time, never stored, and kept only in locked memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumiread {

// Locked memory (SecureAlloc) that is wiped and released with its owner. Moves only.
// valid() is false for an empty buffer and when the memory could not be had.
class SecureBuffer {
 public:
  SecureBuffer() = default;
  explicit SecureBuffer(size_t size);
  ~SecureBuffer();
  SecureBuffer(SecureBuffer&& other) noexcept;
  SecureBuffer& operator=(SecureBuffer&& other) noexcept;
  SecureBuffer(const SecureBuffer&) = delete;
  SecureBuffer& operator=(const SecureBuffer&) = delete;

  bool valid() const { return data_ != nullptr; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

inline constexpr size_t kSettingsKeySize = 32;

// SHA-256 of a 64-byte block: the first 32 characters of the machine identifier
// (zero-padded), the user id as 4 little-endian bytes and a built-in constant.
SecureBuffer DeriveSettingsKey(std::string_view machine_id, uint32_t user_id);

// DeriveSettingsKey of /etc/machine-id (else /var/lib/dbus/machine-id; else an empty
// identifier, so that state still persists on a machine without one) and getuid().
SecureBuffer SettingsKey();

}  // namespace lumiread

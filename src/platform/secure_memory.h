// Page-locked memory for key material: never swapped out, wiped before release.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiread {

// Returns zeroed read/write memory of at least size bytes on whole pages, locked in
// RAM where the system allows it (locking is best effort: an unprivileged process may
// exceed RLIMIT_MEMLOCK). Null on failure.
void* SecureAlloc(size_t size);

// Wipes the whole region, unlocks and releases it. Null is ignored.
void SecureFree(void* memory);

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

}  // namespace lumiread

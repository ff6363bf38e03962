// The buffer every whole-file read returns: the content followed by three zero
// bytes, so text can be used directly as an 8-bit or 16-bit zero-terminated string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace lumiread {

class FileBuffer {
 public:
  static constexpr size_t kTerminator = 3;

  FileBuffer() = default;

  // A buffer of size content bytes (uninitialised) plus the zero terminator.
  // An empty FileBuffer (valid() false) when memory cannot be had.
  static FileBuffer Allocate(size_t size) {
    FileBuffer b;
    if (size > SIZE_MAX - kTerminator) return b;
    b.data_.reset(new (std::nothrow) uint8_t[size + kTerminator]);
    if (!b.data_) return b;
    b.size_ = size;
    std::memset(b.data_.get() + size, 0, kTerminator);
    return b;
  }

  bool valid() const { return data_ != nullptr; }
  explicit operator bool() const { return valid(); }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
  const char16_t* utf16() const { return reinterpret_cast<const char16_t*>(data_.get()); }

  // Shortens the content (never lengthens it) and moves the terminator along.
  void Truncate(size_t size) {
    if (size >= size_) return;
    size_ = size;
    std::memset(data_.get() + size, 0, kTerminator);
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

}  // namespace lumiread

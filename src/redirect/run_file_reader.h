// Reads run-folder files for the web engine's URL scheme handler: a placeholder gives
// its content from memory, any other file its own bytes, through the same
// identification and serving as the file-call interceptors.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumiread {

class RunFileReader {
 public:
  RunFileReader() = default;
  ~RunFileReader() { Close(); }
  RunFileReader(RunFileReader&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RunFileReader& operator=(RunFileReader&& other) noexcept;
  RunFileReader(const RunFileReader&) = delete;
  RunFileReader& operator=(const RunFileReader&) = delete;

  // Opens the file for reading (closing any open one). False with errno set on
  // failure; blocked Flash Player paths fail with EACCES.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // As read(2) and lseek(2) on the redirected descriptor.
  ssize_t Read(void* buffer, size_t count);
  off_t Seek(off_t offset, int whence);
  // The content's size, nullopt on failure.
  std::optional<uint64_t> Size() const;
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace lumiread

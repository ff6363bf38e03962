// Reads run-folder files for the web engine's URL scheme handler: a placeholder gives
// its content from memory, any other file its own bytes. A path with a record is served
// from the record without touching the file system; any other path is opened through
// the same identification as the file-call interceptors.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "redirect/content_cursor.h"
#include "redirect/redirect_error.h"

namespace lumiread {

class RunFileReader {
 public:
  RunFileReader() = default;
  ~RunFileReader() { Close(); }
  RunFileReader(RunFileReader&& other) noexcept;
  RunFileReader& operator=(RunFileReader&& other) noexcept;
  RunFileReader(const RunFileReader&) = delete;
  RunFileReader& operator=(const RunFileReader&) = delete;

  // Opens the file for reading (closing any open one), decoding a record's content when
  // nothing has opened it yet. False on failure, with *error (and errno: EACCES for
  // blocked Flash Player paths, EIO for a damaged entry, ENOMEM when the content does
  // not fit in memory).
  bool Open(const std::string& path, RedirectError* error = nullptr);
  bool IsOpen() const { return fd_ >= 0 || cursor_.content != nullptr; }
  // As read(2) and lseek(2) on the redirected descriptor.
  ssize_t Read(void* buffer, size_t count);
  off_t Seek(off_t offset, int whence);
  // The content's size, nullopt on failure.
  std::optional<uint64_t> Size() const;
  void Close();

 private:
  int fd_ = -1;           // a file opened through the interceptors' code
  ContentCursor cursor_;  // or a record's content
};

}  // namespace lumiread

// Read-only files for the archive reader: open, seek, read, size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumiread {

// A file opened for reading. Moves, never copies; closes itself.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens a regular file (not a folder) for reading. False when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Size of the open file in bytes, or nullopt on failure.
  std::optional<uint64_t> Size() const;
  // Positions the next Read at an absolute offset.
  bool Seek(uint64_t offset);
  // Reads up to count bytes, retrying short reads until end of file or an error.
  // Returns the number of bytes read.
  size_t Read(void* buffer, size_t count);

 private:
  int fd_ = -1;
};

// The regular files of the pattern's folder whose names match its wildcard part ("*"
// and "?", ASCII letter case ignored, as names were matched on the system books were
// written for), sorted by name so the order does not depend on the file system. The
// folder part is everything up to the last '/', so a pattern without one looks in the
// current directory. Each result is the folder part followed by the name.
std::vector<std::string> FindMatches(const std::string& pattern);

}  // namespace lumiread

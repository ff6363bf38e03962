// Read-only files for the archive reader: open, seek, read, size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

// The first entry of the pattern's folder whose name matches the wildcard part
// ("*" and "?") and that is a regular file, in the order the file system lists it.
// The folder part is everything up to the last '/', so a pattern without one
// looks in the current directory. Returns the folder part followed by the name.
std::optional<std::string> FindFirstMatch(const std::string& pattern);

}  // namespace lumiread

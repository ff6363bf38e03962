#include "folders/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/atomic_file.h"
#include "platform/input_file.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

FoldersError OpenFailure(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return FoldersError::kNotFound;
    case ENOMEM:
      return FoldersError::kNoMemory;
    default:
      return FoldersError::kCannotRead;
  }
}

// Writes every byte to the new or emptied file fd and closes it; a file that did not
// get every byte is deleted, so no caller ever meets a partial one.
bool FinishWrite(int fd, const std::string& path, const void* data, size_t size, FoldersError* error) {
  bool ok = WriteAll(fd, data, size);
  ok = (::close(fd) == 0) && ok;
  if (ok) return true;
  ::unlink(path.c_str());
  return Fail(FoldersError::kCannotWrite, error);
}

}  // namespace

FileBuffer ReadWholeFile(const std::string& path, FoldersError* error) {
  InputFile file;
  errno = 0;
  if (!file.Open(path)) {
    // Open leaves errno alone when the path opened but is no regular file.
    Fail(errno == 0 ? FoldersError::kNotRegularFile : OpenFailure(errno), error);
    return {};
  }
  std::optional<uint64_t> size = file.Size();
  if (!size) {
    Fail(FoldersError::kCannotRead, error);
    return {};
  }
  if (*size > SIZE_MAX - FileBuffer::kTerminator) {
    Fail(FoldersError::kNoMemory, error);
    return {};
  }
  FileBuffer buffer = FileBuffer::Allocate(static_cast<size_t>(*size));
  if (!buffer) {
    Fail(FoldersError::kNoMemory, error);
    return {};
  }
  // A short read is an error or a file changing under us; a partial settings file
  // must not pass for the whole one.
  if (file.Read(buffer.data(), buffer.size()) != buffer.size()) {
    Fail(FoldersError::kCannotRead, error);
    return {};
  }
  return buffer;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, FoldersError* error) {
  if (!path.starts_with('/')) return Fail(FoldersError::kNotAbsolute, error);
  // O_NONBLOCK so that a FIFO at path cannot block us; O_NOFOLLOW so that a link
  // cannot redirect the write (or the deletion after a failed one) elsewhere.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    return Fail(
        errno == ELOOP || errno == EISDIR ? FoldersError::kNotRegularFile : FoldersError::kCannotCreate,
        error);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(FoldersError::kNotRegularFile, error);
  }
  // Truncating only a file that has content: ext4 flushes a file truncated to zero and
  // rewritten when it is closed, which would make every fresh placeholder wait for the disk.
  if (st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return Fail(FoldersError::kCannotWrite, error);
  }
  return FinishWrite(fd, path, data, size, error);
}

bool WriteNewFile(const std::string& path, const void* data, size_t size, FoldersError* error) {
  if (!path.starts_with('/')) return Fail(FoldersError::kNotAbsolute, error);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(errno == EEXIST ? FoldersError::kExists : FoldersError::kCannotCreate, error);
  return FinishWrite(fd, path, data, size, error);
}

bool WriteTextFile(const std::string& path, std::u16string_view text, FoldersError* error) {
  const std::string bytes = "\xFF\xFE" + EncodeUtf16Le(text);
  return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

std::optional<std::string> SetFileAside(const std::string& path, FoldersError* error) {
  constexpr int kAsideNames = 1000;
  for (int n = 1; n <= kAsideNames; ++n) {
    std::string name = path + ".old";
    if (n > 1) name += "." + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno == EEXIST) continue;
    Fail(errno == ENOENT ? FoldersError::kNotFound : FoldersError::kCannotWrite, error);
    return std::nullopt;
  }
  Fail(FoldersError::kNamesTaken, error);
  return std::nullopt;
}

}  // namespace lumiread

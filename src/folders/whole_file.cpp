#include "folders/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/atomic_file.h"
#include "platform/input_file.h"
#include "text/text_codec.h"

namespace lumiread {
FileBuffer ReadWholeFile(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) return {};
  std::optional<uint64_t> size = file.Size();
  if (!size || *size > SIZE_MAX - FileBuffer::kTerminator) return {};
  FileBuffer buffer = FileBuffer::Allocate(static_cast<size_t>(*size));
  if (!buffer) return {};
  // A short read is an error or a file changing under us; a partial settings file
  // must not pass for the whole one.
  if (file.Read(buffer.data(), buffer.size()) != buffer.size()) return {};
  return buffer;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  // O_NONBLOCK so that a FIFO at path cannot block us; O_NOFOLLOW so that a link
  // cannot redirect the write (or the deletion after a failed one) elsewhere.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Truncating only a file that has content: ext4 flushes a file truncated to zero and
  // rewritten when it is closed, which would make every fresh placeholder wait for the disk.
  bool ok = (st.st_size == 0 || ::ftruncate(fd, 0) == 0) && WriteAll(fd, data, size);
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool WriteTextFile(const std::string& path, std::u16string_view text) {
  const std::string bytes = "\xFF\xFE" + EncodeUtf16Le(text);
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace lumiread

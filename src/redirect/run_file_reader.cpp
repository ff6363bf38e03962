#include "redirect/run_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "redirect/redirected_io.h"

namespace lumiread {

RunFileReader& RunFileReader::operator=(RunFileReader&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool RunFileReader::Open(const std::string& path) {
  Close();
  fd_ = RedirectOpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  return fd_ >= 0;
}

ssize_t RunFileReader::Read(void* buffer, size_t count) { return RedirectRead(fd_, buffer, count); }

off_t RunFileReader::Seek(off_t offset, int whence) { return RedirectSeek(fd_, offset, whence); }

std::optional<uint64_t> RunFileReader::Size() const {
  struct stat status {};
  if (RedirectFstat(fd_, &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

void RunFileReader::Close() {
  if (fd_ < 0) return;
  RedirectClose(fd_);
  fd_ = -1;
}

}  // namespace lumiread

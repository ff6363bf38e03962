/*
 * Gives read-only access to regular files through one owned descriptor: Open checks the file type
 * before keeping the descriptor, Size, Seek and Read act on it, and a moved-from object holds -1
 * so only one owner closes it. FindMatches splits a pattern into folder and wildcard, lists the
 * folder and keeps matching regular files in sorted order.
 */
#include "platform/input_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace lumiread {

InputFile::~InputFile() { Close(); }

InputFile::InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // A self-move must not close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool InputFile::Open(const std::string& path) {
  Close();
  // Non-blocking until the type is known: opening a FIFO named like a book file must
  // not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Setting the status flags to zero drops O_NONBLOCK once the file is known to be regular, so
  // later reads block as usual; O_CLOEXEC is a descriptor flag and is kept.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::optional<uint64_t> InputFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool InputFile::Seek(uint64_t offset) {
  // off_t is signed, so an offset above INT64_MAX would turn negative.
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

size_t InputFile::Read(void* buffer, size_t count) {
  if (fd_ < 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file; it or an error ends the loop with the bytes read so far, so a short
    // count does not say which happened.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::vector<std::string> FindMatches(const std::string& pattern) {
  const size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return found;
  while (dirent* entry = ::readdir(dir)) {
    // FNM_PERIOD keeps hidden names, "." and ".." out unless the wildcard itself starts with a
    // dot.
    if (::fnmatch(wildcard.c_str(), entry->d_name, FNM_PERIOD | FNM_CASEFOLD) != 0) continue;
    std::string path = folder + entry->d_name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(std::move(path));
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace lumiread

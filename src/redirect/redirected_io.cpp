#include "redirect/redirected_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "redirect/blocked_paths.h"
#include "redirect/redirect_state.h"

namespace lumiread {
namespace {

// The most one read(2) transfers on Linux; a larger count is served in parts.
constexpr size_t kMaxTransfer = 0x7ffff000;

bool SameFile(const HandleState& state, const struct stat& status) {
  return state.device == status.st_dev && state.inode == status.st_ino &&
         state.modified.tv_sec == status.st_mtim.tv_sec && state.modified.tv_nsec == status.st_mtim.tv_nsec;
}

bool ReadToken(int fd, PlaceholderToken* bytes) {
  ssize_t n;
  do n = ::pread(fd, bytes->data(), bytes->size(), 0);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes->size());
}

// The state of fd, probing it when it is new or its number now names another file.
// probe_fd reads the first bytes (fd itself, or a plain descriptor on the same file).
// Called with the lock held.
HandleState& Identify(RedirectTables& tables, int fd, const struct stat& status, int probe_fd) {
  auto [it, inserted] = tables.handles.try_emplace(fd);
  HandleState& state = it->second;
  if (!inserted && SameFile(state, status)) return state;
  state = HandleState{nullptr, 0, status.st_dev, status.st_ino, status.st_mtim};
  if (!S_ISREG(status.st_mode)) return state;
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  PlaceholderToken bytes;
  if (position < 0 || !ReadToken(probe_fd, &bytes)) return state;
  const auto found = tables.contents.find(bytes);
  if (found == tables.contents.end()) return state;
  state.content = found->second;
  state.position = std::min<uint64_t>(static_cast<uint64_t>(position), state.content->size());
  return state;
}

// A plain descriptor on the file fd was opened on, for probing an O_DIRECT descriptor
// (which cannot read 32 bytes at a time); -1 when the path now names another file.
int OpenProbe(int dirfd, const char* path, int flags, const struct stat& status) {
  int probe = ::openat(dirfd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (flags & O_NOFOLLOW));
  struct stat probed {};
  if (probe >= 0 &&
      (::fstat(probe, &probed) != 0 || probed.st_dev != status.st_dev || probed.st_ino != status.st_ino)) {
    ::close(probe);
    probe = -1;
  }
  return probe;
}

}  // namespace

int RedirectOpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  if (path != nullptr && IsBlockedPath(path)) {
    errno = EACCES;
    return -1;
  }
  const int fd = ::openat(dirfd, path, flags, mode);
  if (fd < 0) return fd;
  const int saved_errno = errno;
  struct stat status {};
  const bool readable = (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_WRONLY && ::fstat(fd, &status) == 0;
  const int probe = readable && (flags & O_DIRECT) != 0 ? OpenProbe(dirfd, path, flags, status) : fd;
  {
    RedirectTables& tables = Redirects();
    std::lock_guard lock(tables.lock);
    // The kernel has just handed out this number: whatever was known about it is stale.
    tables.handles.erase(fd);
    if (readable && probe >= 0) Identify(tables, fd, status, probe);
  }
  if (probe != fd && probe >= 0) ::close(probe);
  errno = saved_errno;
  return fd;
}

ssize_t RedirectRead(int fd, void* buffer, size_t count) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return ::read(fd, buffer, count);
  std::shared_ptr<const FileBuffer> content;
  uint64_t from = 0;
  size_t n = 0;
  {
    RedirectTables& tables = Redirects();
    std::lock_guard lock(tables.lock);
    HandleState& state = Identify(tables, fd, status, fd);
    if (state.content) {
      const uint64_t size = state.content->size();
      from = state.position;
      n = static_cast<size_t>(std::min<uint64_t>({count, size - from, kMaxTransfer}));
      state.position += n;
      content = state.content;
    }
  }
  // The content never changes and the shared pointer keeps it alive, so the copy
  // needs no lock; each reader has reserved its own range of positions above.
  if (!content) return ::read(fd, buffer, count);
  if (n > 0) std::memcpy(buffer, content->data() + from, n);
  return static_cast<ssize_t>(n);
}

off_t RedirectSeek(int fd, off_t offset, int whence) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return ::lseek(fd, offset, whence);
  RedirectTables& tables = Redirects();
  std::unique_lock lock(tables.lock);
  HandleState& state = Identify(tables, fd, status, fd);
  if (!state.content) {
    lock.unlock();
    return ::lseek(fd, offset, whence);
  }
  const auto size = static_cast<off_t>(state.content->size());
  off_t base;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<off_t>(state.position);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  off_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    errno = EINVAL;
    return -1;
  }
  state.position = static_cast<uint64_t>(std::min(target, size));
  return target;
}

void AdjustRedirectedStatus(int fd, struct stat* status) {
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  const HandleState& state = Identify(tables, fd, *status, fd);
  if (!state.content) return;
  const auto size = static_cast<off_t>(state.content->size());
  status->st_size = size;
  status->st_blocks = (size + 511) / 512;
}

int RedirectFstat(int fd, struct stat* status) {
  const int result = ::fstat(fd, status);
  if (result == 0) AdjustRedirectedStatus(fd, status);
  return result;
}

int RedirectClose(int fd) {
  {
    RedirectTables& tables = Redirects();
    std::lock_guard lock(tables.lock);
    tables.handles.erase(fd);
  }
  return ::close(fd);
}

}  // namespace lumiread

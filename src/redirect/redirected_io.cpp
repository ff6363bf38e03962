#include "redirect/redirected_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "redirect/blocked_paths.h"
#include "redirect/placeholders.h"
#include "redirect/redirect_state.h"

namespace lumiread {
namespace {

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
  state = HandleState{nullptr, {}, 0, status.st_dev, status.st_ino, status.st_mtim};
  if (!S_ISREG(status.st_mode)) return state;
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  PlaceholderToken bytes;
  if (position < 0 || !ReadToken(probe_fd, &bytes)) return state;
  const auto found = tables.contents.find(bytes);
  if (found == tables.contents.end()) return state;
  state.source = found->second;
  state.start = static_cast<uint64_t>(position);
  return state;
}

// Identify, and for a redirected descriptor whose content is not loaded yet, the
// loading, with the lock released meanwhile. Called and returns with the lock held;
// null (and *error) when the content cannot be loaded.
HandleState* Settle(std::unique_lock<std::mutex>& lock, int fd, const struct stat& status, int probe_fd,
                    RedirectError* error) {
  RedirectTables& tables = Redirects();
  HandleState* state = &Identify(tables, fd, status, probe_fd);
  while (state->source && !state->cursor.content) {
    const std::shared_ptr<ExposedContent> source = state->source;
    lock.unlock();
    std::shared_ptr<const FileBuffer> content = source->Load(error);
    lock.lock();
    if (!content) return nullptr;
    // Another thread may have closed the number, or settled it, meanwhile.
    state = &Identify(tables, fd, status, probe_fd);
    if (state->source == source && !state->cursor.content) {
      const uint64_t position = std::min<uint64_t>(state->start, content->size());
      state->cursor = {std::move(content), position};
    }
  }
  return state;
}

int ErrnoFor(RedirectError error) { return error == RedirectError::kNoMemory ? ENOMEM : EIO; }

RedirectError OpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return RedirectError::kNotFound;
    case EACCES:
    case EPERM:
      return RedirectError::kDenied;
    default:
      return RedirectError::kCannotOpen;
  }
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

int RedirectOpenAt(int dirfd, const char* path, int flags, mode_t mode, RedirectError* error) {
  if (path != nullptr && IsBlockedPath(path)) {
    if (error != nullptr) *error = RedirectError::kDenied;
    errno = EACCES;
    return -1;
  }
  std::atomic<uint64_t>& writes = Redirects().placeholder_writes;
  const uint64_t writes_before = writes.load(std::memory_order_relaxed);
  int fd = ::openat(dirfd, path, flags, mode);
  // The file may be one the background writer has not written yet, or was writing (or
  // replacing) just while the open looked: then the queue may already be empty.
  if (fd < 0 && errno == ENOENT &&
      (AwaitPlaceholders() || writes.load(std::memory_order_relaxed) != writes_before))
    fd = ::openat(dirfd, path, flags, mode);
  if (fd < 0) {
    if (error != nullptr) *error = OpenError(errno);
    return fd;
  }
  const int saved_errno = errno;
  struct stat status {};
  const bool readable = (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_WRONLY && ::fstat(fd, &status) == 0;
  const int probe = readable && (flags & O_DIRECT) != 0 ? OpenProbe(dirfd, path, flags, status) : fd;
  RedirectError load_error = RedirectError::kNone;
  bool loaded = true;
  {
    RedirectTables& tables = Redirects();
    std::unique_lock lock(tables.lock);
    // The kernel has just handed out this number: whatever was known about it is stale.
    tables.handles.erase(fd);
    if (readable && probe >= 0) loaded = Settle(lock, fd, status, probe, &load_error) != nullptr;
    if (!loaded) tables.handles.erase(fd);
  }
  if (probe != fd && probe >= 0) ::close(probe);
  if (!loaded) {
    ::close(fd);
    if (error != nullptr) *error = load_error;
    errno = ErrnoFor(load_error);
    return -1;
  }
  errno = saved_errno;
  return fd;
}

ssize_t RedirectRead(int fd, void* buffer, size_t count) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return ::read(fd, buffer, count);
  std::shared_ptr<const FileBuffer> content;
  uint64_t from = 0;
  {
    std::unique_lock lock(Redirects().lock);
    RedirectError error = RedirectError::kNone;
    HandleState* state = Settle(lock, fd, status, fd, &error);
    if (state == nullptr) {
      errno = ErrnoFor(error);
      return -1;
    }
    if (state->source) {
      from = state->cursor.Reserve(&count);
      content = state->cursor.content;
    }
  }
  // The content never changes and the shared pointer keeps it alive, so the copy
  // needs no lock; each reader has reserved its own range of positions above.
  if (!content) return ::read(fd, buffer, count);
  if (count > 0) std::memcpy(buffer, content->data() + from, count);
  return static_cast<ssize_t>(count);
}

off_t RedirectSeek(int fd, off_t offset, int whence) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return ::lseek(fd, offset, whence);
  std::unique_lock lock(Redirects().lock);
  RedirectError error = RedirectError::kNone;
  HandleState* state = Settle(lock, fd, status, fd, &error);
  if (state == nullptr) {
    errno = ErrnoFor(error);
    return -1;
  }
  if (state->source) return state->cursor.Seek(offset, whence);
  lock.unlock();
  return ::lseek(fd, offset, whence);
}

bool AdjustRedirectedStatus(int fd, struct stat* status) {
  std::unique_lock lock(Redirects().lock);
  RedirectError error = RedirectError::kNone;
  const HandleState* state = Settle(lock, fd, *status, fd, &error);
  if (state == nullptr) {
    errno = ErrnoFor(error);
    return false;
  }
  if (!state->source) return true;
  const auto size = static_cast<off_t>(state->cursor.content->size());
  status->st_size = size;
  status->st_blocks = (size + 511) / 512;
  return true;
}

int RedirectFstat(int fd, struct stat* status) {
  const int result = ::fstat(fd, status);
  return result == 0 && !AdjustRedirectedStatus(fd, status) ? -1 : result;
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

/*
 * Reads one file through either of two sources. One is a record's decoded content, read through
 * cursor_. The other is a descriptor opened by RedirectOpenAt and driven by the Redirect* calls.
 * Read, Seek and Size choose by whether cursor_.content is set. Open runs Close first, so a reader
 * holds one source at a time.
 */
#include "redirect/run_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "redirect/blocked_paths.h"
#include "redirect/redirect_state.h"
#include "redirect/redirected_io.h"

namespace lumiread {
namespace {

// The content source of the record at exactly this path, if any.
std::shared_ptr<ExposedContent> FindRecord(const std::string& path) {
  // The lock covers only the lookup; the returned shared_ptr keeps the source alive after the lock
  // is released.
  RedirectTables& tables = Redirects();
  std::lock_guard lock(tables.lock);
  const auto it = tables.records.find(path);
  return it == tables.records.end() ? nullptr : it->second.content;
}

}  // namespace

RunFileReader::RunFileReader(RunFileReader&& other) noexcept
    : fd_(other.fd_), cursor_(std::move(other.cursor_)) {
  // The moved-from reader is left closed, so its destructor closes nothing.
  other.fd_ = -1;
  other.cursor_ = {};
}

RunFileReader& RunFileReader::operator=(RunFileReader&& other) noexcept {
  if (this != &other) {
    // This reader's own source is released before it takes the other's.
    Close();
    fd_ = other.fd_;
    cursor_ = std::move(other.cursor_);
    other.fd_ = -1;
    other.cursor_ = {};
  }
  return *this;
}

bool RunFileReader::Open(const std::string& path, RedirectError* error) {
  Close();
  // Blocked paths are refused before records are looked at.
  if (IsBlockedPath(path)) {
    if (error != nullptr) *error = RedirectError::kDenied;
    errno = EACCES;
    return false;
  }
  // A record at this exact path is served from memory, even while its placeholder file is still
  // being written.
  if (const std::shared_ptr<ExposedContent> source = FindRecord(path)) {
    RedirectError load_error = RedirectError::kNone;
    cursor_.content = source->Load(&load_error);
    if (cursor_.content) return true;
    if (error != nullptr) *error = load_error;
    // kNoMemory maps to ENOMEM; any other load failure maps to EIO.
    errno = load_error == RedirectError::kNoMemory ? ENOMEM : EIO;
    return false;
  }
  fd_ = RedirectOpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0, error);
  return fd_ >= 0;
}

ssize_t RunFileReader::Read(void* buffer, size_t count) {
  if (!cursor_.content) return RedirectRead(fd_, buffer, count);
  // Reserve returns the starting offset and leaves in count the length that is copied and
  // returned. When that length is 0, nothing is copied.
  const uint64_t from = cursor_.Reserve(&count);
  if (count > 0) std::memcpy(buffer, cursor_.content->data() + from, count);
  return static_cast<ssize_t>(count);
}

off_t RunFileReader::Seek(off_t offset, int whence) {
  return cursor_.content ? cursor_.Seek(offset, whence) : RedirectSeek(fd_, offset, whence);
}

std::optional<uint64_t> RunFileReader::Size() const {
  if (cursor_.content) return cursor_.content->size();
  struct stat status {};
  // For a redirected descriptor RedirectFstat already reports the content's size.
  if (RedirectFstat(fd_, &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

void RunFileReader::Close() {
  // The cursor is cleared whether or not a descriptor is open.
  cursor_ = {};
  if (fd_ < 0) return;
  RedirectClose(fd_);
  fd_ = -1;
}

}  // namespace lumiread

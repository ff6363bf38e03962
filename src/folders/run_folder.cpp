#include "folders/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "folders/file_tree.h"

namespace lumiread {
namespace {

constexpr mode_t kRunFolderMode = 0700;

// Opens the folder just made as name in root_fd, checks that it is a private folder of
// this user and takes its lock. The lock is awaited: another run's purge may hold it
// for a moment while it deletes the folder as ownerless, in which case the name no
// longer leads to it afterwards and false is returned with kNone for another try.
bool OpenNewFolder(int root_fd, const std::string& name, int* fd, FoldersError* error) {
  *fd = ::openat(root_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (*fd < 0) return Fail(FoldersError::kNotOwned, error);
  struct stat st {};
  // umask may have taken bits from the mode mkdir was given; the folder is ours to set.
  const bool owned = ::fstat(*fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                     ((st.st_mode & 07777) == kRunFolderMode || ::fchmod(*fd, kRunFolderMode) == 0);
  if (owned) {
    int locked;
    do locked = ::flock(*fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat named {};
    if (locked == 0 && ::fstatat(root_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino)
      return true;
  }
  ::close(*fd);
  *fd = -1;
  return Fail(owned ? FoldersError::kNone : FoldersError::kNotOwned, error);
}

}  // namespace

std::string CurrentRunStamp() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  char text[80];  // room for any int values, so the format cannot truncate
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

RunFolder::RunFolder(RunFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {
  other.path_.clear();
}

RunFolder& RunFolder::operator=(RunFolder&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    other.path_.clear();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void RunFolder::Delete() {
  if (IsHeld()) DeleteTree(path_);
  Release();
}

void RunFolder::Release() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  path_.clear();
}

std::optional<RunFolder> CreateRunFolder(const std::string& temp_root, const std::string& stamp,
                                         FoldersError* error) {
  if (!IsPlainName(stamp)) {
    Fail(FoldersError::kNotPlainName, error);
    return std::nullopt;
  }
  const int root_fd = ::open(temp_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) {
    Fail(FoldersError::kCannotCreate, error);
    return std::nullopt;
  }
  std::optional<RunFolder> created;
  FoldersError failure = FoldersError::kNamesTaken;
  for (char suffix = 0; suffix <= 'y' && !created;
       suffix = suffix == 0 ? 'a' : static_cast<char>(suffix + 1)) {
    const std::string name = suffix == 0 ? stamp : stamp + suffix;
    if (::mkdirat(root_fd, name.c_str(), kRunFolderMode) != 0) {
      // Only a taken name is worth another letter; a missing or read-only temp root is not.
      if (errno == EEXIST) continue;
      failure = errno == ENOMEM ? FoldersError::kNoMemory : FoldersError::kCannotCreate;
      break;
    }
    int fd = -1;
    FoldersError open_failure = FoldersError::kNone;
    if (OpenNewFolder(root_fd, name, &fd, &open_failure)) {
      const std::string root = temp_root.ends_with('/') ? temp_root : temp_root + '/';
      created = RunFolder(root + name + '/', fd);
    } else if (open_failure != FoldersError::kNone) {
      failure = open_failure;
      break;
    }
  }
  ::close(root_fd);
  if (!created) Fail(failure, error);
  return created;
}

bool IsRunFolderHeld(int folder_fd) {
  int locked;
  do locked = ::flock(folder_fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  return locked != 0;
}

}  // namespace lumiread

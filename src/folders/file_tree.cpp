/*
 * Walks and deletes file trees through folder descriptors and *at calls, so each step names an
 * entry inside a folder that is already open instead of resolving a full path again. WalkAt lstats
 * an entry and reports a file once, or a folder as enter, then its children, then leave, recursing
 * through a freshly opened descriptor. A non-zero callback result unwinds the whole walk. WalkTree
 * and DeleteTree split a path into folder and last name, open that folder and start the walk
 * there. DeleteTreeAt's callback unlocks folders on entry and unlinks files, and folders once
 * their contents are handled.
 */
#include "folders/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace lumiread {

bool IsPlainName(const std::string& name) {
  // The NUL check matters because a std::string can hold a NUL that c_str would cut the name at.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::vector<std::string> ListFolderAt(int fd) {
  std::vector<std::string> names;
  // fdopendir takes ownership of its descriptor, so give it a copy.
  int copy = ::dup(fd);
  // A failed dup gives an empty list, the same as an unreadable folder.
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

namespace {

int WalkAt(int parent_fd, const std::string& name, const std::string& path, int depth,
           const TreeCallback& callback) {
  struct stat st {};
  // An entry that vanished produces no event and returns 0, so the walk goes on with its siblings.
  if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return callback({TreeEvent::kFile, depth, path, st, parent_fd, name});
  // A non-zero result on entry skips both the folder's contents and its leave event.
  if (int stop = callback({TreeEvent::kEnterFolder, depth, path, st, parent_fd, name})) return stop;
  // O_NOFOLLOW: the entry may have been swapped for a link since the lstat above.
  int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A folder that cannot be opened has its children skipped, but its leave event is still
  // reported.
  if (fd >= 0) {
    for (const std::string& child : ListFolderAt(fd)) {
      if (int stop = WalkAt(fd, child, path + "/" + child, depth + 1, callback)) {
        ::close(fd);
        return stop;
      }
    }
    ::close(fd);
  }
  ::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  return callback({TreeEvent::kLeaveFolder, depth, path, st, parent_fd, name});
}

// A path without its trailing '/' characters, split into its folder and last name.
struct SplitPath {
  std::string path, folder, name;
  // Examples: "/a/b//" gives folder "/a" and name "b"; "/x" gives "/" and "x"; "b" gives "." and
  // "b"; "/" gives an empty name, which is refused.
  explicit SplitPath(const std::string& p) : path(p) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
  }
};

}  // namespace

int WalkTree(const std::string& path, const TreeCallback& callback) {
  SplitPath split(path);
  // "/", and paths ending in "." or "..", stop here without any event.
  if (!IsPlainName(split.name)) return 0;
  int parent_fd = ::open(split.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return 0;
  int result = WalkAt(parent_fd, split.name, split.path, 0, callback);
  ::close(parent_fd);
  return result;
}

bool DeleteTreeAt(int parent_fd, const std::string& name, const std::string& path) {
  if (!IsPlainName(name)) return false;
  // The callback always returns 0, so deletion carries on past entries it cannot remove; success
  // is judged afterwards.
  WalkAt(parent_fd, name, path, 0, [](const TreeEntry& e) {
    switch (e.event) {
      case TreeEvent::kEnterFolder:
        // A folder without write or search permission keeps its entries; unlocking it
        // is this system's form of clearing read-only attributes.
        if ((e.info.st_mode & S_IRWXU) != S_IRWXU)
          ::fchmodat(e.parent_fd, e.name.c_str(), (e.info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
        break;
      case TreeEvent::kLeaveFolder:
        ::unlinkat(e.parent_fd, e.name.c_str(), AT_REMOVEDIR);
        break;
      case TreeEvent::kFile:
        ::unlinkat(e.parent_fd, e.name.c_str(), 0);
        break;
    }
    return 0;
  });
  struct stat st {};
  // Success only when the entry is now missing (ENOENT); any other stat failure counts as not
  // deleted.
  return ::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool DeleteTree(const std::string& path) {
  SplitPath split(path);
  if (!IsPlainName(split.name)) return false;
  int parent_fd = ::open(split.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A missing parent folder means the target is missing too, which counts as deleted.
  if (parent_fd < 0) return errno == ENOENT;
  bool gone = DeleteTreeAt(parent_fd, split.name, split.path);
  ::close(parent_fd);
  return gone;
}

}  // namespace lumiread

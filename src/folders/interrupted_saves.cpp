/*
 * Deletes stale temporary save files from one folder. IsTemporaryName checks the shape of a name.
 * RemoveInterruptedSaves lists the folder through its descriptor, deletes only regular files that
 * match and are old enough, and counts each successful unlink.
 */
#include "folders/interrupted_saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "folders/file_tree.h"

namespace lumiread {
namespace {

constexpr size_t kTemporaryLetters = 6;

bool IsTemporaryName(std::string_view name, std::string_view suffix) {
  // Example with suffix ".cfg": in "a.cfg.Ab12Cd", letters is "Ab12Cd", saved is "a.cfg" and
  // name[5] is '.'. The minimum length lets ".cfg.abcdef", with nothing before the suffix, match.
  if (name.size() < suffix.size() + 1 + kTemporaryLetters) return false;
  const std::string_view letters = name.substr(name.size() - kTemporaryLetters);
  const std::string_view saved = name.substr(0, name.size() - kTemporaryLetters - 1);
  return name[saved.size()] == '.' && saved.ends_with(suffix) &&
         std::all_of(letters.begin(), letters.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

size_t RemoveInterruptedSaves(const std::string& folder, std::string_view suffix, time_t now,
                              FoldersError* error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = errno == ENOENT ? FoldersError::kNotFound : FoldersError::kCannotRead;
    return 0;
  }
  size_t removed = 0;
  for (const std::string& name : ListFolderAt(fd)) {
    if (!IsTemporaryName(name, suffix)) continue;
    struct stat st {};
    // Links, folders and other non-regular entries are never deleted; the stat does not follow
    // links.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // A file exactly 600 seconds old is kept, and so is one with a modification time in the
    // future, where the difference is negative.
    if (now - st.st_mtim.tv_sec <= kInterruptedSaveAgeSeconds) continue;
    // An entry that cannot be unlinked is skipped and not counted; error is not set for it.
    if (::unlinkat(fd, name.c_str(), 0) == 0) ++removed;
  }
  ::close(fd);
  return removed;
}

}  // namespace lumiread

#include "folders/run_purge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "folders/file_tree.h"
#include "folders/run_folder.h"

namespace lumiread {
namespace {

constexpr time_t kSecondsPerDay = 86400;

// Day numbers count whole days since the epoch, rounding down before it too.
time_t DayNumber(time_t seconds) {
  time_t day = seconds / kSecondsPerDay;
  return (seconds % kSecondsPerDay < 0) ? day - 1 : day;
}

// The Windows separator is refused too: names come from callers that may think in both.
bool IsPlainFileName(const std::string& name) {
  return IsPlainName(name) && name.find('\\') == std::string::npos;
}

}  // namespace

bool PurgeRunFolders(const std::string& temp_root, const std::string& file_name, time_t now,
                     FoldersError* error) {
  if (!file_name.empty() && !IsPlainFileName(file_name)) {
    if (error != nullptr) *error = FoldersError::kNotPlainName;
    return false;
  }
  int root_fd = ::open(temp_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) return true;
  for (const std::string& entry : ListFolderAt(root_fd)) {
    if (entry.front() == '.') continue;
    struct stat st {};
    if (::fstatat(root_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // O_NOFOLLOW: a link in the temp root must not lead the purge outside it.
    const int fd = S_ISDIR(st.st_mode)
                       ? ::openat(root_fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
    if (fd >= 0 && !IsRunFolderHeld(fd)) {
      // Deleted while this descriptor holds it, so a new run cannot take it meanwhile.
      DeleteTreeAt(root_fd, entry, temp_root + entry);
    } else if (fd >= 0) {
      if (!file_name.empty()) ::unlinkat(fd, file_name.c_str(), 0);
    } else if (DayNumber(now) - DayNumber(st.st_atim.tv_sec) > kRunFolderMaxAgeDays) {
      DeleteTreeAt(root_fd, entry, temp_root + entry);
    }
    if (fd >= 0) ::close(fd);
  }
  ::close(root_fd);
  return true;
}

}  // namespace lumiread

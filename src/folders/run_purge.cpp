#include "folders/run_purge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "folders/file_tree.h"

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

void DeleteFileInside(int root_fd, const std::string& entry, const std::string& file_name) {
  // O_NOFOLLOW: a link in the temp root must not lead the deletion outside it.
  int fd = ::openat(root_fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ::unlinkat(fd, file_name.c_str(), 0);
  ::close(fd);
}

}  // namespace

bool PurgeRunFolders(const std::string& temp_root, const std::string& file_name, time_t now) {
  if (!file_name.empty() && !IsPlainFileName(file_name)) return false;
  int root_fd = ::open(temp_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) return true;
  for (const std::string& entry : ListFolderAt(root_fd)) {
    if (entry.front() == '.') continue;
    struct stat st {};
    if (::fstatat(root_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (DayNumber(now) - DayNumber(st.st_atim.tv_sec) > kRunFolderMaxAgeDays)
      DeleteTreeAt(root_fd, entry, temp_root + entry);
    else if (!file_name.empty())
      DeleteFileInside(root_fd, entry, file_name);
  }
  ::close(root_fd);
  return true;
}

}  // namespace lumiread

#include "folders/run_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace lumiread {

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

std::optional<std::string> CreateRunFolder(const std::string& temp_root, const std::string& stamp) {
  std::string name = temp_root + stamp;
  for (char suffix = 0; suffix <= 'y'; suffix = suffix == 0 ? 'a' : static_cast<char>(suffix + 1)) {
    std::string candidate = suffix == 0 ? name : name + suffix;
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate + '/';
    // Only a taken name is worth another letter; a missing or read-only temp root is not.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace lumiread

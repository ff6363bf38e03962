/*
 * Reads facts about the running process from /proc/self and from its effective user id.
 */
#include "platform/process.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>

namespace lumiread {

std::string ExecutablePath() {
  std::string path(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // A result filling the whole buffer may have been cut off, so it counts as unknown, like a
  // failed readlink.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::vector<std::string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    // Arguments end in zero bytes; the final one ends the last argument without starting an empty
    // extra one.
    start = end + 1;
  }
  return args;
}

bool IsAdministrator() { return ::geteuid() == 0; }

}  // namespace lumiread

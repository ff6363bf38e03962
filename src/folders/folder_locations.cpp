/*
 * Derives the program's per-user, shared and temporary folder paths from environment variables,
 * falling back to the home folder. LUMIREAD_HOME overrides everything and gets fixed subfolders;
 * otherwise the XDG variables choose the bases. Each returned folder ends with '/' through
 * WithSlash. MakeFolders creates each prefix of a path in turn.
 */
#include "folders/folder_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace lumiread {
namespace {

constexpr char kVendorProduct[] = "Brightway/Lumiread/";

std::string Env(const char* name) {
  // An unset variable and an empty one are treated alike.
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string WithSlash(std::string path) {
  // Example: "/h" becomes "/h/", and an empty path becomes "/".
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // No HOME (started by a service): ask the user database.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it names no limit, and a fixed buffer size is used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_dir;
  // The last fallback, when the user database has no entry either.
  return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else the default.
std::string XdgFolder(const char* variable, const char* default_below_home) {
  std::string value = Env(variable);
  // A relative value is ignored and the default under the home folder is used.
  if (!value.empty() && value.front() == '/') return WithSlash(value);
  return WithSlash(HomeFolder()) + default_below_home;
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  // getcwd fails for a path longer than the buffer, giving "/". Example: current folder "/w" and
  // LUMIREAD_HOME "t" give "/w/t/data/".
  return ::getcwd(buffer.data(), buffer.size()) != nullptr ? WithSlash(buffer.data()) : "/";
}

}  // namespace

FolderLocations LocateFolders() {
  std::string home = Env("LUMIREAD_HOME");
  if (!home.empty()) {
    if (home.front() != '/') home = CurrentFolder() + home;
    home = WithSlash(home);
    return {home + "data/", home + "common/", home + "temp/"};
  }
  return {XdgFolder("XDG_DATA_HOME", ".local/share/") + kVendorProduct + "Data/",
          std::string("/var/lib/") + kVendorProduct + "Data/",
          XdgFolder("XDG_CACHE_HOME", ".cache/") + kVendorProduct + "Temp/"};
}

std::string LocateCacheFolder() {
  std::string home = Env("LUMIREAD_HOME");
  // The same relative-path rule as LocateFolders, with "cache/" under the home given.
  if (!home.empty()) return WithSlash(home.front() == '/' ? home : CurrentFolder() + home) + "cache/";
  return XdgFolder("XDG_CACHE_HOME", ".cache/") + kVendorProduct + "Cache/";
}

void MakeFolders(const std::string& path, unsigned mode) {
  // Starts at 1 to skip the root. Example: "/a/b/c/" creates "/a", "/a/b" and "/a/b/c"; every
  // mkdir error, EEXIST included, is ignored.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), mode);
  // A path without a trailing '/' still needs its last part created.
  if (!path.empty() && path.back() != '/') ::mkdir(path.c_str(), mode);
}

}  // namespace lumiread

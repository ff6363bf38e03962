// A fresh private folder below the system's temporary folder, removed with its owner
// (even when a failing test left read-only folders in it).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lumiread::testing {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "lumiread-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      if (e.is_directory(ec) && !e.is_symlink(ec)) ::chmod(e.path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder without, and with, a trailing '/'.
  const std::string& path() const { return path_; }
  std::string dir() const { return path_ + "/"; }
  std::string operator/(const std::string& name) const { return dir() + name; }

 private:
  std::string path_;
};

}  // namespace lumiread::testing

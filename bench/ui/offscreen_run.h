// What the window benchmarks need before the QApplication exists: the offscreen platform (or
// the one LUMIREAD_BENCH_PLATFORM names, such as xcb for a run under a real X display),
// no sound device, the engine's sandbox off as root, a private per-user home and the
// player's URL scheme. The home is removed with the object.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ui/web/run_folder_scheme.h"

namespace lumiread {

class OffscreenRun {
 public:
  OffscreenRun() {
    const char* platform = ::getenv("LUMIREAD_BENCH_PLATFORM");
    ::setenv("QT_QPA_PLATFORM", platform != nullptr ? platform : "offscreen", 1);
    ::setenv("LUMIREAD_AUDIO", "null", 1);
    if (::getuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    char home[] = "/tmp/lumiread-bench-XXXXXX";
    if (::mkdtemp(home) != nullptr) {
      home_ = home;
      ::setenv("LUMIREAD_HOME", home, 1);
    }
    RegisterRunFolderScheme();
  }
  ~OffscreenRun() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  OffscreenRun(const OffscreenRun&) = delete;
  OffscreenRun& operator=(const OffscreenRun&) = delete;

 private:
  std::string home_;
};

}  // namespace lumiread

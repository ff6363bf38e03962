// The player program run as a child process on a private home, for what only a whole process
// shows: how signals end it and what it leaves behind. A child process offers nothing to wait
// on but its files and its end, so the waits here look every 50 ms.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumiread::testing {

class PlayerProcess {
 public:
  // Starts bin/lumiread offscreen and silent, on home, with arguments after the program name.
  PlayerProcess(const std::string& home, std::vector<std::string> arguments) : home_(home) {
    const std::string player = std::string(LUMIREAD_BIN_DIR) + "/lumiread";
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "LUMIREAD_AUDIO=null",
                                    "QTWEBENGINE_DISABLE_SANDBOX=1", "LUMIREAD_HOME=" + home};
    arguments.insert(arguments.begin(), player);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, player.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
  }
  ~PlayerProcess() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  bool started() const { return pid_ != 0; }

  // Whether the home's temporary folder holds a run folder.
  bool HasRunFolder() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home_ / "temp", ec)) {
      if (entry.is_directory(ec)) return true;
    }
    return false;
  }

  bool WaitForRunFolder(std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!HasRunFolder() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return HasRunFolder();
  }

  // Sends signal_number and waits for the end: the wait status, or nullopt when the process
  // kept running for timeout (it is then killed).
  std::optional<int> Signal(int signal_number, std::chrono::seconds timeout) {
    if (pid_ == 0 || ::kill(pid_, signal_number) != 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended != pid_) return std::nullopt;
    pid_ = 0;
    return status;
  }

 private:
  std::filesystem::path home_;
  pid_t pid_ = 0;
};

}  // namespace lumiread::testing

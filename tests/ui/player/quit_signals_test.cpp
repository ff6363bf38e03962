// Termination requests end the player through its normal shutdown.
#include "ui/player/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace lumiread {
namespace {

namespace fs = std::filesystem;

TEST(QuitSignalsTest, EachSignalArrivesThroughTheEventLoop) {
  QuitSignals quit;
  QSignalSpy received(&quit, &QuitSignals::Received);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::raise(signal_number);
    ASSERT_TRUE(received.wait(5000)) << signal_number;
    EXPECT_EQ(received.takeFirst().at(0).toInt(), signal_number);
  }
}

// Whether the temp root holds a run folder (any folder).
bool HasRunFolder(const fs::path& temp_root) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(temp_root, ec)) {
    if (entry.is_directory(ec)) return true;
  }
  return false;
}

TEST(QuitSignalsTest, TerminatedPlayerRemovesItsRunFolder) {
  testing::TempFolder home;
  const std::string player = std::string(LUMIREAD_BIN_DIR) + "/lumiread";
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "LUMIREAD_AUDIO=null",
                                  "QTWEBENGINE_DISABLE_SANDBOX=1", "LUMIREAD_HOME=" + home.path()};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string book = SAMPLE_BOOK;
  std::string nosplash = "/nosplash";
  std::vector<char*> argv = {const_cast<char*>(player.c_str()), nosplash.data(), book.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, player.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

  // A child process offers nothing to wait on but its files: look every 50 ms, 60 s at most.
  const fs::path temp_root = fs::path(home.path()) / "temp";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!HasRunFolder(temp_root) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(HasRunFolder(temp_root));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(HasRunFolder(temp_root));
}

}  // namespace
}  // namespace lumiread

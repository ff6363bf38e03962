// Saves killed at random moments: the state file must always open and hold the value
// of the last completed save or of the one that was running. The trial count comes
// from LUMIREAD_DURABILITY_TRIALS (default 20; 200 for a benchmark run).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "app/settings_key.h"
#include "app/settings_store.h"
#include "app/state_file.h"
#include "folders/interrupted_saves.h"
#include "folders/temp_tree.h"

namespace lumiread {
namespace {

int Trials() {
  const char* value = std::getenv("LUMIREAD_DURABILITY_TRIALS");
  const int trials = value != nullptr ? std::atoi(value) : 0;
  return trials > 0 ? trials : 20;
}

// Large enough that a save spends a while writing, so kills land inside writes too.
const std::u16string& Filler() {
  static const std::u16string kFiller(100000, u'f');
  return kFiller;
}

// Saves counter = first, first + 1, ... to path for ever, telling the pipe after each
// save has returned.
[[noreturn]] void SaveForEver(const std::string& path, const SecureBuffer& key, uint32_t first,
                              int report_fd) {
  SettingsStore store;
  store.Set(u"filler", Filler());
  for (uint32_t counter = first;; ++counter) {
    store.SetInt(u"counter", static_cast<int>(counter));
    if (!SaveStateFile(store, path, key)) ::_exit(2);
    if (::write(report_fd, &counter, sizeof counter) != sizeof counter) ::_exit(3);
  }
}

// The last counter the child reported, reading until the pipe is closed.
uint32_t LastReported(int fd) {
  uint32_t last = 0, counter = 0;
  while (::read(fd, &counter, sizeof counter) == sizeof counter) last = counter;
  return last;
}

TEST(DurabilityTest, KilledSavesLeaveTheOldOrTheNewValue) {
  TempTree tree;
  const std::string path = tree / "4142.i";
  const SecureBuffer key = DeriveSettingsKey("durability-test-machine", 1000);
  std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
  std::uniform_int_distribution<int> delay_us(0, 8000);
  uint32_t first = 1;
  int leftovers = 0;
  const int trials = Trials();
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      SaveForEver(path, key, first, fds[1]);
    }
    ::close(fds[1]);
    // The first save has completed once it is reported; the kill then lands at a
    // random moment of the saves that follow.
    uint32_t reported = 0;
    ASSERT_EQ(::read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed with " << WEXITSTATUS(status);
    const uint32_t last = std::max(reported, LastReported(fds[0]));
    ::close(fds[0]);

    SettingsStore loaded;
    ASSERT_TRUE(LoadStateFile(path, key, loaded));
    const auto value = static_cast<uint32_t>(loaded.GetInt(u"counter", 0));
    EXPECT_TRUE(value == last || value == last + 1) << value << " after " << last;
    EXPECT_EQ(loaded.GetString(u"filler"), Filler());
    first = value + 2;

    leftovers += static_cast<int>(
        RemoveInterruptedSaves(tree.dir(), ".i", std::time(nullptr) + kInterruptedSaveAgeSeconds + 1));
  }
  // Every kill inside a save left its temporary file, which the clean-up recognised:
  // nothing but the state file is left.
  std::filesystem::directory_iterator entries(tree.path());
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 1);
  std::printf("%d trials, %d killed while a temporary file existed\n", trials, leftovers);
}

}  // namespace
}  // namespace lumiread

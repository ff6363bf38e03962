// The help reader's process: what it is given (the one file, nothing else), and what becomes of
// a reader that crashes, spins, lingers, grows, reaches for another file or floods its output inside
// the confinement: a damaged help file for the caller, who goes on.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/temp_folder.h"
#include "ui/help/help_reader_process.h"

namespace lumiread {
namespace {

using std::chrono::milliseconds;

class HelpReaderTest : public ::testing::Test {
 protected:
  HelpReaderTest() : fd_(::memfd_create("help.chm", MFD_CLOEXEC)) {}
  ~HelpReaderTest() override { ::close(fd_); }

  std::optional<std::string> Run(const std::string& mode, HelpError* error,
                                 const HelpReaderLimits& limits = {}) const {
    return RunHelpReader(HELP_READER_FIXTURE, {mode}, fd_, error, limits);
  }

  int fd_;
};

TEST_F(HelpReaderTest, TheReaderGetsTheFileAsDescriptorThreeAndNothingElse) {
  // A descriptor of this process that is not close-on-exec stays here all the same.
  const int leaked = ::dup(fd_);
  HelpError error{};
  EXPECT_EQ(Run("descriptors", &error), "0 1 2 3 env 0");
  ::close(leaked);
}

TEST_F(HelpReaderTest, AReaderThatMisbehavesIsADamagedFileAndTheCallerGoesOn) {
  const struct {
    const char* mode;
    HelpReaderLimits limits;
  } cases[] = {
      {"crash", {}},
      {"spin", {.time = milliseconds(500)}},
      {"linger", {.time = milliseconds(500)}},  // its output closed
      {"allocate", {}},                         // beyond the address space it is given
      {"open", {}},                             // another file
      {"flood", {.output = 1 << 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    HelpError error = HelpError::kNotFound;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(c.mode, &error, c.limits), std::nullopt);
    EXPECT_EQ(error, HelpError::kDamaged);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

TEST_F(HelpReaderTest, AMissingReaderIsNoReader) {
  testing::TempFolder folder{"lumiread-reader"};
  HelpError error{};
  EXPECT_EQ(RunHelpReader(folder.path() + "/none", {"contents"}, fd_, &error), std::nullopt);
  EXPECT_EQ(error, HelpError::kNoReader);
}

}  // namespace
}  // namespace lumiread

#include "platform/open_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Puts a fake xdg-open first on PATH for the life of the fixture. It writes its
// argument count, its argument, its working folder and its process id to
// "record" (whole, by a rename), then runs "then" in its own place.
class FakeXdgOpen {
 public:
  explicit FakeXdgOpen(const std::string& then = "exit 0") {
    fs::create_directory(bin_);
    std::ofstream(bin_ + "/xdg-open") << "#!/bin/sh\n"
                                      << "{ echo \"$#\"; echo \"$1\"; pwd; echo $$; } > '" << record_
                                      << ".tmp'\nmv '" << record_ << ".tmp' '" << record_ << "'\n"
                                      << then << "\n";
    ::chmod((bin_ + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
  }
  ~FakeXdgOpen() { ::setenv("PATH", saved_path_.c_str(), 1); }

  struct Record {
    int argc = 0;
    std::string argument, folder;
    pid_t pid = 0;
  };
  // Waits for the fake to have run.
  bool Read(Record& record) const {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      std::ifstream in(record_);
      if (in) {
        std::string line;
        std::getline(in, line);
        record.argc = std::stoi(line);
        std::getline(in, record.argument);
        std::getline(in, record.folder);
        in >> record.pid;
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  const testing::TempFolder& dir() const { return dir_; }

 private:
  testing::TempFolder dir_;
  std::string bin_ = dir_ / "bin";
  std::string record_ = dir_ / "record";
  std::string saved_path_;
};

// Whether the process is gone, zombie included: its parent has waited for it.
bool Reaped(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid);
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (!fs::exists(stat)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(OpenWithDefaultProgramTest, HandsThePathOverAsOneArgument) {
  FakeXdgOpen fake;
  fs::create_directory(fake.dir() / "my books");
  // Everything a shell would act on: spaces, quotes, a command, a glob, a separator.
  const std::string path = fake.dir() / "my books/a 'b' \"c\" $(touch pwned); * `id`.pdf";
  ASSERT_TRUE(OpenWithDefaultProgram(path));
  FakeXdgOpen::Record record;
  ASSERT_TRUE(fake.Read(record));
  EXPECT_EQ(record.argc, 1);
  EXPECT_EQ(record.argument, path);
  EXPECT_EQ(record.folder, fake.dir() / "my books");  // the file's own folder
  EXPECT_FALSE(fs::exists(fake.dir() / "my books/pwned"));
  EXPECT_TRUE(Reaped(record.pid));
}

TEST(OpenWithDefaultProgramTest, ReturnsWhileTheOpenedProgramRuns) {
  FakeXdgOpen fake("exec sleep 60");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(OpenWithDefaultProgram("relative name.txt"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  FakeXdgOpen::Record record;
  ASSERT_TRUE(fake.Read(record));
  EXPECT_EQ(record.argument, "relative name.txt");
  EXPECT_EQ(record.folder, fs::current_path().string());  // a relative path keeps ours
  EXPECT_EQ(::kill(record.pid, 0), 0);                    // still running: nobody waited for it
  ::kill(record.pid, SIGTERM);
  EXPECT_TRUE(Reaped(record.pid));
}

TEST(OpenWithDefaultProgramTest, FalseWhenXdgOpenCannotStart) {
  testing::TempFolder empty;
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  for (const std::string& search : {std::string(), empty.path()}) {
    ::setenv("PATH", search.c_str(), 1);
    EXPECT_FALSE(OpenWithDefaultProgram("/tmp/file.pdf")) << "PATH=" << search;
  }
  ::setenv("PATH", saved.c_str(), 1);
  FakeXdgOpen fake;
  EXPECT_FALSE(OpenWithDefaultProgram(fake.dir() / "no such folder/file.pdf"));
}

}  // namespace
}  // namespace lumiread

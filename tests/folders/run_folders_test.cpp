/*
 * Exercises the per-run temp folders. CreateRunFolder names a private folder after a 17-digit
 * stamp and adds a letter from a to y when that name is taken. UserFolders joins it to the data
 * and common folders that LocateFolders chooses. PurgeRunFolders sweeps the temp root: it removes
 * the folders of ended runs, removes unheld entries more than 32 access-day numbers old, and
 * deletes a plainly named file from live runs, without following links out. In the process-wide
 * functions, the first GetRunFolder after a reset prepares the folders and purges, and
 * ReleaseUserFolders deletes the run folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "folders/folder_locations.h"
#include "folders/run_folder.h"
#include "folders/run_purge.h"
#include "folders/temp_tree.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"

namespace lumiread {
namespace {

// A fixed stamp of the same 17-digit length CurrentRunStamp yields, so tests can force name
// clashes.
constexpr char kStamp[] = "20240305071509042";

FolderLocations LocationsIn(const TempTree& tree) {
  return {tree / "data/", tree / "common/", tree / "temp/"};
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The name is kept as a pointer and must outlive the object. The old value is copied because a
  // later setenv or unsetenv may overwrite the string getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Restores the saved value, or removes the variable when it had none before.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(RunStampTest, IsSeventeenDigitsOfTheLocalTime) {
  time_t now = std::time(nullptr);
  std::string stamp = CurrentRunStamp();
  ASSERT_EQ(stamp.size(), 17u);
  for (char c : stamp) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << stamp;
  tm local{};
  ::localtime_r(&now, &local);
  // Only the year is compared; it agrees with the local time unless a year ends between the two
  // reads.
  EXPECT_EQ(stamp.substr(0, 4), std::to_string(local.tm_year + 1900));
}

TEST(RunFolderTest, SameMillisecondGetsLettersThenGivesUpAfterY) {
  TempTree tree;
  auto fixed = [] { return std::string(kStamp); };
  UserFolders first(LocationsIn(tree), fixed);
  UserFolders second(LocationsIn(tree), fixed);
  EXPECT_EQ(first.run_folder(), tree / "temp/" + kStamp + "/");
  // The second object with the same stamp finds the bare name taken and adds a.
  EXPECT_EQ(second.run_folder(), tree / "temp/" + kStamp + "a/");
  struct stat st {};
  ASSERT_EQ(::stat(second.run_folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::vector<RunFolder> others;
  // Folders b through y use up the suffixes, so the next attempt fails with kNamesTaken and makes
  // no z folder.
  for (char c = 'b'; c <= 'y'; ++c) {
    std::optional<RunFolder> other = CreateRunFolder(tree / "temp/", kStamp);
    ASSERT_TRUE(other.has_value()) << c;
    others.push_back(std::move(*other));
  }
  EXPECT_TRUE(Exists(tree / "temp/" + kStamp + "y"));
  FoldersError error = FoldersError::kNone;
  UserFolders crowded(LocationsIn(tree), fixed, &error);
  EXPECT_TRUE(crowded.run_folder().empty());
  EXPECT_EQ(error, FoldersError::kNamesTaken);
  EXPECT_FALSE(Exists(tree / "temp/" + kStamp + "z"));
  crowded.DeleteRunFolder();  // must not take the first run's folder with it
  EXPECT_TRUE(Exists(first.run_folder()));
}

TEST(RunFolderTest, MissingTempRootIsNotRetriedWithLetters) {
  TempTree tree;
  FoldersError error = FoldersError::kNone;
  // A root that does not exist yields kCannotCreate at once instead of a search through the
  // letters.
  EXPECT_FALSE(CreateRunFolder(tree / "missing/", kStamp, &error).has_value());
  EXPECT_EQ(error, FoldersError::kCannotCreate);
}

// Names taken by links planted in the temp root are passed over, never followed; when
// every name is taken the run has no folder, and nothing it would write can land in a
// folder it did not create.
TEST(RunFolderTest, PlantedLinksAreNeverUsed) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  ::mkdir((tree / "trap").c_str(), 0777);
  // The leading zero character stands for the bare stamp. With the letters a to x this plants 25
  // links and leaves only y free.
  const std::string names = std::string(1, '\0') + "abcdefghijklmnopqrstuvwx";
  for (char c : names) {
    const std::string name = c == 0 ? std::string(kStamp) : kStamp + std::string(1, c);
    ASSERT_EQ(::symlink((tree / "trap").c_str(), (root + name).c_str()), 0);
  }
  std::optional<RunFolder> last = CreateRunFolder(root, kStamp);
  ASSERT_TRUE(last.has_value());
  // Every link name is passed over, so y, the one free name, is used.
  EXPECT_EQ(last->path(), root + kStamp + "y/");
  // A z link, then a y link once the y folder is deleted, leave every name taken for the
  // UserFolders below.
  ASSERT_EQ(::symlink((tree / "trap").c_str(), (root + kStamp + "z").c_str()), 0);
  last->Delete();
  ASSERT_EQ(::symlink((tree / "trap").c_str(), (root + kStamp + "y").c_str()), 0);

  FoldersError error = FoldersError::kNone;
  UserFolders folders(
      LocationsIn(tree), [] { return std::string(kStamp); }, &error);
  EXPECT_EQ(error, FoldersError::kNamesTaken);
  ASSERT_TRUE(folders.run_folder().empty());
  // With no run folder the joined path is relative, so the write is refused as kNotAbsolute.
  EXPECT_FALSE(WriteWholeFile(folders.run_folder() + "fp.so", "x", 1, &error));
  EXPECT_EQ(error, FoldersError::kNotAbsolute);
  EXPECT_TRUE(std::filesystem::is_empty(tree / "trap"));
  struct stat st {};
  // The bare-stamp link is still a link, so failed attempts do not replace planted entries.
  ASSERT_EQ(::lstat((root + kStamp).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The folder gets mode 0700 whatever the umask left of it.
TEST(RunFolderTest, ModeIsPrivateUnderAnyUmask) {
  TempTree tree;
  // Umask 0277 would strip owner write and execute, so a 0700 result shows the mode does not
  // depend on the umask.
  const mode_t saved = ::umask(0277);
  std::optional<RunFolder> folder = CreateRunFolder(tree.dir(), kStamp);
  ::umask(saved);
  ASSERT_TRUE(folder.has_value());
  struct stat st {};
  ASSERT_EQ(::lstat(folder->path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// A child process that makes a run folder and tells the parent its path, then waits
// until it is killed.
class RunInChild {
 public:
  // The path comes through a pipe that is read until end of file, which arrives when the child
  // closes its end. The child then stays paused, so its run folder remains held until Kill. If
  // pipe fails, no child is made and the path stays empty.
  explicit RunInChild(const std::string& root) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::optional<RunFolder> folder = CreateRunFolder(root, "child");
      const std::string path = folder ? folder->path() : std::string();
      // Gives the purge test a file to delete from a live run.
      if (folder) WriteFile(path + "fp.dll", "x");
      (void)!::write(fds[1], path.data(), path.size());
      ::close(fds[1]);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) path_.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
  }
  ~RunInChild() { Kill(); }
  // Ends the child as a crash would: no clean-up of its own.
  void Kill() {
    // Only a started child is killed, and pid_ is reset so the destructor does not kill it again.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

TEST(PurgeTest, FoldersOfEndedRunsGoAtOnceAndThoseOfLiveRunsStay) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  RunInChild child(root);
  ASSERT_EQ(child.path(), root + "child/");
  std::optional<RunFolder> held = CreateRunFolder(root, "held");
  ASSERT_TRUE(held.has_value());
  time_t now = std::time(nullptr);
  // At 40 days by access time it is past the 32-day limit, yet it is held, so age alone must not
  // remove it.
  SetAccessedDaysAgo(root + "held", 40, now);
  ::mkdir((root + "ended").c_str(), 0700);  // a folder no run holds: its run has ended
  WriteFile(root + "ended/page.htm", "x");

  // The live child's folder stays but loses fp.dll; the unheld folder goes although it was just
  // created.
  EXPECT_TRUE(PurgeRunFolders(root, "fp.dll", now));
  EXPECT_TRUE(Exists(root + "child"));
  EXPECT_FALSE(Exists(root + "child/fp.dll"));
  EXPECT_TRUE(Exists(root + "held"));
  EXPECT_FALSE(Exists(root + "ended"));

  child.Kill();
  // Once the child is dead its folder is no longer held and is removed.
  EXPECT_TRUE(PurgeRunFolders(root, "", now));
  EXPECT_FALSE(Exists(root + "child"));
  EXPECT_TRUE(Exists(root + "held"));
  // After Release the folder is no longer held, so the next purge removes it.
  held->Release();
  EXPECT_TRUE(PurgeRunFolders(root, "", now));
  EXPECT_FALSE(Exists(root + "held"));
}

// limit at 32 days stays and stale at 33 goes; .hidden shows that names starting with a dot are
// left alone whatever their age.
TEST(PurgeTest, EntriesThatHoldNoRunGoAfterThirtyTwoWholeDays) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  time_t now = std::time(nullptr);
  struct Case {
    const char* name;
    int days;
    bool kept;
  } cases[] = {{"recent", 0, true}, {"limit", 32, true}, {"stale", 33, false}, {".hidden", 400, true}};
  for (const Case& c : cases) {
    WriteFile(root + c.name, "x");
    SetAccessedDaysAgo(root + c.name, c.days, now);
  }
  // A folder that cannot be opened cannot tell whether a run holds it.
  ::mkdir((root + "locked").c_str(), 0700);
  WriteFile(root + "locked/page.htm", "x");
  ::chmod((root + "locked").c_str(), 0);
  // The unreadable folder is judged by age alone, so at 40 days it is removed.
  SetAccessedDaysAgo(root + "locked", 40, now);
  EXPECT_TRUE(PurgeRunFolders(root, "", now));
  for (const Case& c : cases) EXPECT_EQ(Exists(root + c.name), c.kept) << c.name;
  EXPECT_FALSE(Exists(root + "locked"));
}

TEST(PurgeTest, DayNumbersNotElapsedHoursDecide) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  // Just after midnight UTC, an entry touched just before midnight 32 days and a few
  // minutes earlier is 33 day numbers old although fewer than 33 * 24 hours passed.
  time_t now = 20000L * 86400 + 60;
  WriteFile(root + "old", "x");
  // Now is 60 s into day 20000, and the access time is 60 s before day 19968 begins, so it falls
  // on day 19967. That is 33 day numbers back, though only 32 days and 120 s have elapsed.
  timespec times[2] = {{now - 32 * 86400L - 120, 0}, {0, UTIME_OMIT}};
  ::utimensat(AT_FDCWD, (root + "old").c_str(), times, 0);
  EXPECT_TRUE(PurgeRunFolders(root, "", now));
  EXPECT_FALSE(Exists(root + "old"));
}

TEST(PurgeTest, FileNameIsDeletedFromLiveRunsOnlyAndMustBePlain) {
  TempTree tree;
  UserFolders folders(LocationsIn(tree));
  const std::string& root = folders.temp_root();
  std::optional<RunFolder> earlier = CreateRunFolder(root, "earlier");
  ASSERT_TRUE(earlier.has_value());
  WriteFile(root + "earlier/fp.dll", "x");
  WriteFile(root + "earlier/other", "x");
  WriteFile(folders.run_folder() + "fp.dll", "x");
  WriteFile(root + "fp.dll", "x");  // a file entry of the temp root is no run folder

  // Names with either kind of separator, dot names and the empty name are rejected before anything
  // is deleted.
  for (const char* bad : {"../fp.dll", "a/fp.dll", "a\\fp.dll", "..", ".", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(folders.PurgeFromRecentRuns(bad));
  }
  FoldersError error = FoldersError::kNone;
  EXPECT_FALSE(PurgeRunFolders(root, "..", std::time(nullptr), &error));
  EXPECT_EQ(error, FoldersError::kNotPlainName);
  EXPECT_TRUE(Exists(root + "earlier/fp.dll"));

  // A plain name is removed from the held earlier folder and from this run's folder, and from
  // nothing else.
  EXPECT_TRUE(folders.PurgeFromRecentRuns("fp.dll"));
  EXPECT_FALSE(Exists(root + "earlier/fp.dll"));
  EXPECT_FALSE(Exists(folders.run_folder() + "fp.dll"));
  EXPECT_TRUE(Exists(root + "earlier/other"));
  EXPECT_TRUE(Exists(root + "fp.dll"));
}

TEST(PurgeTest, NeverReachesOutsideTheTempRoot) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  ::mkdir((tree / "outside").c_str(), 0700);
  WriteFile(tree / "outside/fp.dll", "keep");
  time_t now = std::time(nullptr);
  // The outside folder is 100 days old, so recent-link staying shows the purge reads each link's
  // own time, not its target's.
  SetAccessedDaysAgo(tree / "outside", 100, now);
  // An ended run's folder holding a link out, a stale link entry, a recent link entry
  // and a live run's folder whose fp.dll is a link out.
  ::mkdir((root + "old").c_str(), 0700);
  ::symlink((tree / "outside").c_str(), (root + "old/escape").c_str());
  ::symlink((tree / "outside").c_str(), (root + "stale-link").c_str());
  SetAccessedDaysAgo(root + "stale-link", 40, now);
  ::symlink((tree / "outside").c_str(), (root + "recent-link").c_str());
  std::optional<RunFolder> live = CreateRunFolder(root, "live");
  ASSERT_TRUE(live.has_value());
  ::symlink((tree / "outside/fp.dll").c_str(), (root + "live/fp.dll").c_str());

  // The ended folder and the stale link go, and only the links themselves; the outside fp.dll
  // keeps its content.
  EXPECT_TRUE(PurgeRunFolders(root, "fp.dll", now));
  EXPECT_FALSE(Exists(root + "old"));
  EXPECT_FALSE(Exists(root + "stale-link"));
  EXPECT_TRUE(Exists(root + "recent-link"));
  EXPECT_FALSE(Exists(root + "live/fp.dll"));
  EXPECT_EQ(ReadFileText(tree / "outside/fp.dll"), "keep");
}

TEST(UserFoldersTest, ProcessWideObjectFollowsLumireadHomeAndReleaseDeletesTheRunFolder) {
  TempTree tree;
  ScopedEnv home("LUMIREAD_HOME", tree.dir().c_str());
  // Drops the process-wide state so it is rebuilt under the scratch home.
  ResetUserFoldersForTest();
  const std::string run = GetRunFolder();
  EXPECT_EQ(GetDataFolder(), tree / "data/");
  EXPECT_EQ(GetCommonDataFolder(), tree / "common/");
  EXPECT_EQ(run.rfind(tree / "temp/", 0), 0u);
  // 18 is the 17-digit stamp plus the trailing slash; a fresh temp root needs no letter.
  EXPECT_EQ(run.size(), (tree / "temp/").size() + 18);
  for (const std::string& folder : {GetDataFolder(), GetCommonDataFolder(), run}) EXPECT_TRUE(Exists(folder));
  WriteFile(run + "fp.dll", "x");
  EXPECT_TRUE(PurgeFromRecentRuns("fp.dll"));
  EXPECT_FALSE(Exists(run + "fp.dll"));
  ::mkdir((run + "page").c_str(), 0700);
  WriteFile(run + "page/data.htm", "x");

  // Deletes the run folder with its subfolder but keeps the data folder.
  ReleaseUserFolders();
  EXPECT_FALSE(Exists(run));
  EXPECT_TRUE(Exists(tree / "data"));

  // A run that ends abnormally leaves its folder for the next run's purge.
  ASSERT_TRUE(PrepareUserFolders());
  const std::string next = GetRunFolder();
  // Resetting without a release leaves the folder behind as a crash would. The next GetRunFolder
  // prepares afresh, and its purge removes that folder.
  ResetUserFoldersForTest();
  EXPECT_TRUE(Exists(next));
  const std::string third = GetRunFolder();
  EXPECT_FALSE(Exists(next));
  EXPECT_TRUE(Exists(third));
  ReleaseUserFolders();
}

TEST(FolderLocationsTest, EnvironmentChoosesTheFolders) {
  ScopedEnv no_home("LUMIREAD_HOME", nullptr);
  ScopedEnv home("HOME", "/home/reader");
  {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/x/cache/");
    // XDG values work with or without a trailing slash, each result ends in one, and the common
    // folder is a fixed system path.
    FolderLocations l = LocateFolders();
    EXPECT_EQ(l.data_folder, "/x/data/Brightway/Lumiread/Data/");
    EXPECT_EQ(l.temp_root, "/x/cache/Brightway/Lumiread/Temp/");
    EXPECT_EQ(l.common_data_folder, "/var/lib/Brightway/Lumiread/Data/");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // An unset data value and a relative cache value both fall back to folders under HOME.
    ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
    FolderLocations l = LocateFolders();
    EXPECT_EQ(l.data_folder, "/home/reader/.local/share/Brightway/Lumiread/Data/");
    EXPECT_EQ(l.temp_root, "/home/reader/.cache/Brightway/Lumiread/Temp/");
  }
  {
    // The home override puts all three locations, data, common and temp, under it.
    ScopedEnv portable("LUMIREAD_HOME", "/media/stick/lumiread");
    FolderLocations l = LocateFolders();
    EXPECT_EQ(l.data_folder, "/media/stick/lumiread/data/");
    EXPECT_EQ(l.common_data_folder, "/media/stick/lumiread/common/");
    EXPECT_EQ(l.temp_root, "/media/stick/lumiread/temp/");
  }
  {
    // A relative override is resolved against the current folder.
    ScopedEnv portable("LUMIREAD_HOME", "portable");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(LocateFolders().data_folder, std::string(cwd) + "/portable/data/");
  }
}

}  // namespace
}  // namespace lumiread

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <optional>
#include <string>

#include "folders/folder_locations.h"
#include "folders/run_folder.h"
#include "folders/run_purge.h"
#include "folders/temp_tree.h"
#include "folders/user_folders.h"

namespace lumiread {
namespace {

constexpr char kStamp[] = "20240305071509042";

FolderLocations LocationsIn(const TempTree& tree) {
  return {tree / "data/", tree / "common/", tree / "temp/"};
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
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
  EXPECT_EQ(stamp.substr(0, 4), std::to_string(local.tm_year + 1900));
}

TEST(RunFolderTest, SameMillisecondGetsLettersThenGivesUpAfterY) {
  TempTree tree;
  auto fixed = [] { return std::string(kStamp); };
  UserFolders first(LocationsIn(tree), fixed);
  UserFolders second(LocationsIn(tree), fixed);
  EXPECT_EQ(first.run_folder(), tree / "temp/" + kStamp + "/");
  EXPECT_EQ(second.run_folder(), tree / "temp/" + kStamp + "a/");
  struct stat st {};
  ASSERT_EQ(::stat(second.run_folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  for (char c = 'b'; c <= 'y'; ++c) EXPECT_TRUE(CreateRunFolder(tree / "temp/", kStamp).has_value()) << c;
  EXPECT_TRUE(Exists(tree / "temp/" + kStamp + "y"));
  UserFolders crowded(LocationsIn(tree), fixed);
  EXPECT_FALSE(crowded.owns_run_folder());
  EXPECT_FALSE(Exists(tree / "temp/" + kStamp + "z"));
  crowded.DeleteRunFolder();  // must not take the first run's folder with it
  EXPECT_TRUE(Exists(first.run_folder()));
}

TEST(RunFolderTest, MissingTempRootIsNotRetriedWithLetters) {
  TempTree tree;
  EXPECT_FALSE(CreateRunFolder(tree / "missing/", kStamp).has_value());
}

TEST(PurgeTest, AgeLimitIsThirtyTwoWholeDays) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  time_t now = std::time(nullptr);
  struct Case {
    const char* name;
    int days;
    bool folder;
    bool kept;
  } cases[] = {{"recent", 0, true, true},
               {"limit", 32, true, true},
               {"stale", 33, true, false},
               {"stale-file", 40, false, false},
               {".hidden", 400, true, true}};
  for (const Case& c : cases) {
    if (c.folder) {
      ::mkdir((root + c.name).c_str(), 0700);
      WriteFile(root + c.name + "/page.htm", "x");
    } else {
      WriteFile(root + c.name, "x");
    }
    SetAccessedDaysAgo(root + c.name, c.days, now);
  }
  EXPECT_TRUE(PurgeRunFolders(root, "", now));
  for (const Case& c : cases) EXPECT_EQ(Exists(root + c.name), c.kept) << c.name;
  EXPECT_TRUE(Exists(root + "limit/page.htm"));
}

TEST(PurgeTest, DayNumbersNotElapsedHoursDecide) {
  TempTree tree;
  const std::string root = tree / "temp/";
  ::mkdir(root.c_str(), 0700);
  // Just after midnight UTC, an entry touched just before midnight 32 days and a few
  // minutes earlier is 33 day numbers old although fewer than 33 * 24 hours passed.
  time_t now = 20000L * 86400 + 60;
  ::mkdir((root + "old").c_str(), 0700);
  timespec times[2] = {{now - 32 * 86400L - 120, 0}, {0, UTIME_OMIT}};
  ::utimensat(AT_FDCWD, (root + "old").c_str(), times, 0);
  EXPECT_TRUE(PurgeRunFolders(root, "", now));
  EXPECT_FALSE(Exists(root + "old"));
}

TEST(PurgeTest, FileNameIsDeletedFromRecentRunsOnlyAndMustBePlain) {
  TempTree tree;
  UserFolders folders(LocationsIn(tree));
  const std::string& root = folders.temp_root();
  ::mkdir((root + "earlier").c_str(), 0700);
  WriteFile(root + "earlier/fp.dll", "x");
  WriteFile(root + "earlier/other", "x");
  WriteFile(folders.run_folder() + "fp.dll", "x");
  WriteFile(root + "fp.dll", "x");  // a file entry of the temp root is no run folder

  for (const char* bad : {"../fp.dll", "a/fp.dll", "a\\fp.dll", "..", ".", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(folders.PurgeFromRecentRuns(bad));
  }
  EXPECT_TRUE(Exists(root + "earlier/fp.dll"));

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
  SetAccessedDaysAgo(tree / "outside", 100, now);
  // An old run folder holding a link out, a stale link entry and a recent link entry.
  ::mkdir((root + "old").c_str(), 0700);
  ::symlink((tree / "outside").c_str(), (root + "old/escape").c_str());
  SetAccessedDaysAgo(root + "old", 40, now);
  ::symlink((tree / "outside").c_str(), (root + "stale-link").c_str());
  SetAccessedDaysAgo(root + "stale-link", 40, now);
  ::symlink((tree / "outside").c_str(), (root + "recent-link").c_str());

  EXPECT_TRUE(PurgeRunFolders(root, "fp.dll", now));
  EXPECT_FALSE(Exists(root + "old"));
  EXPECT_FALSE(Exists(root + "stale-link"));
  EXPECT_TRUE(Exists(root + "recent-link"));
  EXPECT_EQ(ReadFileText(tree / "outside/fp.dll"), "keep");
}

TEST(UserFoldersTest, ProcessWideObjectFollowsLumireadHomeAndReleaseDeletesTheRunFolder) {
  TempTree tree;
  ScopedEnv home("LUMIREAD_HOME", tree.dir().c_str());
  ResetUserFoldersForTest();
  const std::string run = GetRunFolder();
  EXPECT_EQ(GetDataFolder(), tree / "data/");
  EXPECT_EQ(GetCommonDataFolder(), tree / "common/");
  EXPECT_EQ(run.rfind(tree / "temp/", 0), 0u);
  EXPECT_EQ(run.size(), (tree / "temp/").size() + 18);
  for (const std::string& folder : {GetDataFolder(), GetCommonDataFolder(), run}) EXPECT_TRUE(Exists(folder));
  WriteFile(run + "fp.dll", "x");
  EXPECT_TRUE(PurgeFromRecentRuns("fp.dll"));
  EXPECT_FALSE(Exists(run + "fp.dll"));
  ::mkdir((run + "page").c_str(), 0700);
  WriteFile(run + "page/data.htm", "x");

  ReleaseUserFolders();
  EXPECT_FALSE(Exists(run));
  EXPECT_TRUE(Exists(tree / "data"));

  // A run that ends abnormally leaves its folder for a later purge.
  const std::string next = GetRunFolder();
  ResetUserFoldersForTest();
  EXPECT_TRUE(Exists(next));
}

TEST(FolderLocationsTest, EnvironmentChoosesTheFolders) {
  ScopedEnv no_home("LUMIREAD_HOME", nullptr);
  ScopedEnv home("HOME", "/home/reader");
  {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/x/cache/");
    FolderLocations l = LocateFolders();
    EXPECT_EQ(l.data_folder, "/x/data/Brightway/Lumiread/Data/");
    EXPECT_EQ(l.temp_root, "/x/cache/Brightway/Lumiread/Temp/");
    EXPECT_EQ(l.common_data_folder, "/var/lib/Brightway/Lumiread/Data/");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
    FolderLocations l = LocateFolders();
    EXPECT_EQ(l.data_folder, "/home/reader/.local/share/Brightway/Lumiread/Data/");
    EXPECT_EQ(l.temp_root, "/home/reader/.cache/Brightway/Lumiread/Temp/");
  }
  {
    ScopedEnv portable("LUMIREAD_HOME", "/media/stick/lumiread");
    FolderLocations l = LocateFolders();
    EXPECT_EQ(l.data_folder, "/media/stick/lumiread/data/");
    EXPECT_EQ(l.common_data_folder, "/media/stick/lumiread/common/");
    EXPECT_EQ(l.temp_root, "/media/stick/lumiread/temp/");
  }
  {
    ScopedEnv portable("LUMIREAD_HOME", "portable");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(LocateFolders().data_folder, std::string(cwd) + "/portable/data/");
  }
}

}  // namespace
}  // namespace lumiread

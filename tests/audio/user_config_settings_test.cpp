// The music settings survive a restart through the user's config.txt.
#include "audio/user_config_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/book_stores.h"
#include "folders/user_folders.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

TEST(UserConfigMp3SettingsTest, StoresFileAndVolumeForTheNextRun) {
  char templ[] = "/tmp/lumiread-music-XXXXXX";
  const fs::path home = ::mkdtemp(templ);
  ::setenv("LUMIREAD_HOME", home.c_str(), 1);
  ResetUserFoldersForTest();
  ResetBookStoresForTest();

  UserConfigMp3Settings settings;
  EXPECT_EQ(settings.AudioFile(), "");
  EXPECT_EQ(settings.AudioVolume(), 100);
  settings.StoreAudioFile("/home/reader/Музыка/песня.mp3");
  settings.StoreAudioVolume(40);
  settings.StoreAudioFile("/tmp/two\nlines.mp3");  // would split into two entries: not stored

  ResetBookStoresForTest();  // as a restart does
  EXPECT_EQ(settings.AudioFile(), "/home/reader/Музыка/песня.mp3");
  EXPECT_EQ(settings.AudioVolume(), 40);

  ReleaseUserFolders();
  ResetBookStoresForTest();
  ::unsetenv("LUMIREAD_HOME");
  fs::remove_all(home);
}

}  // namespace
}  // namespace lumiread

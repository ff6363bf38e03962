/*
 * Tests the folder playlist behind the MP3 player. It checks how a folder of tracks is listed and
 * sorted, how a track is found from its path, the order of play with wrap-around, and automatic
 * advance after a track ends. It also checks how MusicCommands keeps the current file and volume
 * in an Mp3Settings. The fixture fills a temporary folder with three tracks and several decoys.
 * Each player decodes through the fixture's Mp3Engine into a NullSink.
 */
#include "audio/playlist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "audio/mp3_player.h"
#include "audio/music_commands.h"
#include "audio/null_sink.h"
#include "audio_test_support.h"

namespace lumiread {
namespace {

using testing::TempDir;

const Bytes& ShortTrack() {
  // The tone is encoded once, on the first call, and the same bytes are reused by every test after
  // that.
  static const Bytes kMp3 = [] {
    TempDir dir;
    return EncodeMp3(MakeTone(22050, 1, 0.2), 22050, 1, 32, "", dir.path());
  }();
  return kMp3;
}

// A folder of playable tracks plus things that must not be listed.
class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If encoding produced nothing, the test stops here before any track is written.
    ASSERT_FALSE(ShortTrack().empty());
    // The three names differ only in the case of the extension, so the listing must match ".mp3"
    // in any case and sort regardless of case.
    for (const char* name : {"b.mp3", "A.MP3", "c.Mp3"}) WriteFile(dir_ / name, ShortTrack());
    WriteFile(dir_ / "notes.txt", ShortTrack());
    WriteFile(dir_ / "song.mp3.bak", ShortTrack());
    std::filesystem::create_directory(dir_ / "folder.mp3");
  }

  std::string Folder() const { return dir_.path() + "/"; }
  // Polls every 2 ms with no timeout, so it relies on the 0.2 s track ending by itself.
  void WaitUntilStopped() {
    while (player_.GetState() != PlayerState::kStopped)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  TempDir dir_;
  // Members are built in declaration order, and player_ keeps a reference to engine_, so engine_
  // must come first and is destroyed after the player.
  Mp3Engine engine_{std::make_unique<NullSink>()};
  Mp3Player player_{engine_};
};

TEST_F(PlaylistTest, ListsMp3FilesByNameIgnoringCase) {
  EXPECT_EQ(ListMp3Files(Folder()), (std::vector<std::string>{"A.MP3", "b.mp3", "c.Mp3"}));
  EXPECT_EQ(ListMp3Files(dir_.path()), ListMp3Files(Folder()));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ListMp3Files(dir_ / "missing/").empty());
}

TEST_F(PlaylistTest, LocatesTheStoredFileInAnyCase) {
  // Returns the track's index in the sorted listing: A.MP3 is 0, b.mp3 is 1 and c.Mp3 is 2.
  EXPECT_EQ(player_.SetTrackFromPath(dir_ / "b.mp3"), 1);
  EXPECT_EQ(player_.SetTrackFromPath(dir_ / "a.mp3"), 0);
  // The name as listed is the one that opens.
  EXPECT_EQ(player_.CurrentPath(), dir_ / "A.MP3");
  EXPECT_EQ(player_.SetTrackFromPath(dir_ / "gone.mp3"), -1);
  EXPECT_EQ(player_.SetTrackFromPath(Folder()), -1);
}

TEST_F(PlaylistTest, PlaysInOrderAndWrapsAround) {
  player_.SetTrackFromPath(Folder());
  std::vector<std::string> played;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(player_.PlayNext());
    // Strips the folder prefix so only the listed file name is compared.
    played.push_back(player_.CurrentPath().substr(Folder().size()));
  }
  EXPECT_EQ(played, (std::vector<std::string>{"A.MP3", "b.mp3", "c.Mp3", "A.MP3"}));
}

TEST_F(PlaylistTest, AdvancesOnlyAfterANaturalEnd) {
  player_.SetTrackFromPath(dir_ / "b.mp3");
  EXPECT_FALSE(player_.AdvanceIfFinished());  // nothing started yet
  ASSERT_TRUE(player_.PlayCurrent());
  WaitUntilStopped();
  EXPECT_TRUE(player_.AdvanceIfFinished());
  EXPECT_EQ(player_.CurrentPath(), dir_ / "c.Mp3");
  // An explicit stop is not a natural end, so the next call neither advances nor moves the current
  // track.
  player_.StopPlayback();
  EXPECT_FALSE(player_.AdvanceIfFinished());
  EXPECT_EQ(player_.CurrentPath(), dir_ / "c.Mp3");
}

TEST_F(PlaylistTest, UnplayableFilesAreWalkedPast) {
  // Overwrites b.mp3 with 100000 zero bytes, so it holds no playable frames.
  WriteFile(dir_ / "b.mp3", Bytes(100000, 0));
  player_.SetTrackFromPath(dir_ / "A.MP3");
  ASSERT_TRUE(player_.PlayCurrent());
  WaitUntilStopped();
  EXPECT_TRUE(player_.AdvanceIfFinished());  // b.mp3 has no frames
  EXPECT_EQ(player_.CurrentPath(), dir_ / "b.mp3");
  EXPECT_EQ(player_.GetState(), PlayerState::kStopped);
  EXPECT_TRUE(player_.AdvanceIfFinished());  // auto-advance stayed on
  EXPECT_EQ(player_.CurrentPath(), dir_ / "c.Mp3");
}

TEST_F(PlaylistTest, AnEmptyFolderHasNothingToPlay) {
  TempDir empty;
  // In an empty folder even a named file gives -1, and there is nothing for PlayNext to start.
  EXPECT_EQ(player_.SetTrackFromPath(empty / "x.mp3"), -1);
  EXPECT_FALSE(player_.PlayNext());
}

// An in-memory Mp3Settings with public fields, so tests can seed a stored file and read back what
// was stored; the volume starts at 100.
class MemorySettings : public Mp3Settings {
 public:
  std::string AudioFile() const override { return file; }
  int AudioVolume() const override { return volume; }
  void StoreAudioFile(const std::string& path) override { file = path; }
  void StoreAudioVolume(int percent) override { volume = percent; }
  std::string file;
  int volume = 100;
};

TEST_F(PlaylistTest, StartAfterARestartPlaysTheFileAfterTheStoredOne) {
  MemorySettings settings;
  settings.file = dir_ / "b.mp3";
  {
    // Each run gets its own player in its own scope, so the first player is gone before the second
    // one restores the settings.
    Mp3Player player(engine_);
    MusicCommands commands(player, settings);
    commands.Restore();
    ASSERT_TRUE(commands.Start());
    EXPECT_EQ(settings.file, dir_ / "c.Mp3");
    commands.Stop();
  }
  // Another run: the last file wraps to the first.
  Mp3Player player(engine_);
  MusicCommands commands(player, settings);
  commands.Restore();
  ASSERT_TRUE(commands.Start());
  EXPECT_EQ(settings.file, dir_ / "A.MP3");
  while (player.GetState() != PlayerState::kStopped)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Once the track has stopped by itself, Tick advances to the next track and stores it.
  EXPECT_TRUE(commands.Tick());
  EXPECT_EQ(settings.file, dir_ / "b.mp3");
}

TEST_F(PlaylistTest, WithoutAStoredFileStartUsesTheCurrentDirectory) {
  MemorySettings settings;
  const std::string old_cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  Mp3Player player(engine_);
  MusicCommands commands(player, settings);
  commands.Restore();
  const bool started = commands.Start();
  const std::string stored = settings.file;
  TempDir empty;
  ASSERT_EQ(chdir(empty.path().c_str()), 0);
  // A second player whose current directory is empty, to show that Start fails when nothing can be
  // found.
  Mp3Player none(engine_);
  MusicCommands none_commands(none, settings);
  none_commands.Restore();
  const bool started_in_empty = none_commands.Start();
  ASSERT_EQ(chdir(old_cwd.c_str()), 0);
  EXPECT_TRUE(started);
  EXPECT_EQ(stored, "A.MP3");
  EXPECT_FALSE(started_in_empty);  // the caller then asks the user for a file
}

TEST_F(PlaylistTest, ChosenFileAndVolumeAreStored) {
  MemorySettings settings;
  Mp3Player player(engine_);
  MusicCommands commands(player, settings);
  EXPECT_TRUE(commands.PlayChosenFile(dir_ / "c.Mp3"));
  EXPECT_EQ(settings.file, dir_ / "c.Mp3");
  commands.SetVolumeStep(40);
  EXPECT_EQ(settings.volume, 40);
  // A path that does not exist is refused.
  EXPECT_FALSE(commands.PlayChosenFile(dir_ / "notes.txt.missing"));
}

}  // namespace
}  // namespace lumiread

// Where the movie player is found for a program that may be a copy carrying a book, far from
// any installation: each kind of installation in its turn, and none.
#include "ui/movie/player_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

class PlayerFilesTest : public ::testing::Test {
 protected:
  // A folder holding the player's script (or, without the script, only other files).
  std::string Player(const std::string& folder, bool script = true) {
    const fs::path path = fs::path(root_.path()) / folder;
    fs::create_directories(path);
    std::ofstream(path / (script ? "ruffle.js" : "core.ruffle.js")) << "//";
    return path.string() + "/";
  }
  std::string At(const std::string& path) const { return (fs::path(root_.path()) / path).string(); }
  void Program(const std::string& path) {
    fs::create_directories(fs::path(At(path)).parent_path());
    std::ofstream(At(path)) << "#!";
  }
  // A program copied onto a disc, with no player beside it and an empty environment.
  PlayerFilePlaces Bundle() {
    Program("disc/book-program");
    return {.program = At("disc/book-program"),
            .from_program = "../share/lumiread/ruffle",
            .compiled_in = {At("configured/share/lumiread/ruffle")},
            .data_home = {},
            .home = At("home"),
            .data_dirs = At("nothing"),
            .path = {}};
  }

  testing::TempFolder root_{"lumiread-player-files"};
};

TEST_F(PlayerFilesTest, EachPlaceInItsTurn) {
  PlayerFilePlaces places = Bundle();
  EXPECT_EQ(FindPlayerFiles(places), "");
  // The configured installation (or the build tree).
  const std::string configured = Player("configured/share/lumiread/ruffle");
  EXPECT_EQ(FindPlayerFiles(places), configured);
  // An installation under a prefix whose lumiread is on PATH.
  Program("opt/reader/bin/lumiread");
  const std::string prefix = Player("opt/reader/share/lumiread/ruffle");
  places.path = "relative/bin:" + At("opt/reader/bin") + ":" + At("disc");
  EXPECT_EQ(FindPlayerFiles(places), prefix);
  // A package's share folder: the desktop's data folders, the reader's own first.
  const std::string package = Player("usr/share/lumiread/ruffle");
  places.data_dirs = At("usr/local/share") + "::" + At("usr/share");
  EXPECT_EQ(FindPlayerFiles(places), package);
  const std::string own = Player("home/.local/share/lumiread/ruffle");
  EXPECT_EQ(FindPlayerFiles(places), own);
  const std::string data_home = Player("data/lumiread/ruffle");
  places.data_home = At("data");
  EXPECT_EQ(FindPlayerFiles(places), data_home);
  // Relative to the program, then beside it.
  const std::string relative = Player("share/lumiread/ruffle");
  EXPECT_EQ(FindPlayerFiles(places), relative);
  const std::string beside = Player("disc/ruffle");
  EXPECT_EQ(FindPlayerFiles(places), beside);
}

TEST_F(PlayerFilesTest, AFolderWithoutThePlayersScriptIsNone) {
  PlayerFilePlaces places = Bundle();
  Player("disc/ruffle", /*script=*/false);
  Player("configured/share/lumiread/ruffle", /*script=*/false);
  EXPECT_EQ(FindPlayerFiles(places), "");
  // Data folders that are not absolute are not the desktop's.
  places.data_dirs = "usr/share";
  places.home = "home";
  Player("usr/share/lumiread/ruffle");
  EXPECT_EQ(FindPlayerFiles(places), "");
  // The system's data folders when the environment names none.
  places.data_dirs.clear();
  const std::string found = FindPlayerFiles(places);
  EXPECT_TRUE(found.empty() || found.starts_with("/usr/")) << found;
}

}  // namespace
}  // namespace lumiread

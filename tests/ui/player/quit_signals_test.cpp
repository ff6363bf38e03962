// Termination requests end the player through its normal shutdown.
#include "ui/player/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "parental/adult_password.h"
#include "support/player_process.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

TEST(QuitSignalsTest, EachSignalArrivesThroughTheEventLoop) {
  QuitSignals quit;
  QSignalSpy received(&quit, &QuitSignals::Received);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::raise(signal_number);
    ASSERT_TRUE(received.wait(5000)) << signal_number;
    EXPECT_EQ(received.takeFirst().at(0).toInt(), signal_number);
  }
}

// A termination request (what a logout or a shut-down sends) ends every run through the normal
// shutdown, a kiosk guarded by the adults' password too: the password guards what a person does
// at the window.
TEST(QuitSignalsTest, TerminatedPlayerRemovesItsRunFolder) {
  for (const bool guarded_kiosk : {false, true}) {
    SCOPED_TRACE(guarded_kiosk ? "turn-off mode with a password" : "a plain run");
    testing::TempFolder home;
    std::vector<std::string> arguments = {"/nosplash", SAMPLE_BOOK};
    if (guarded_kiosk) {
      std::filesystem::create_directories(home.path() + "/data");
      std::filesystem::permissions(home.path() + "/data", std::filesystem::perms::owner_all);
      ASSERT_TRUE(AdultPassword(AdultPasswordPath(home.path() + "/data/")).Set("взрослые"));
      arguments.insert(arguments.begin(), "/turnoffmode");
    }
    testing::PlayerProcess player(home.path(), arguments);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.WaitForRunFolder(std::chrono::seconds(60)));
    const std::optional<int> status = player.Signal(SIGTERM, std::chrono::seconds(60));
    ASSERT_TRUE(status) << "the player kept running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(player.HasRunFolder());
  }
}

}  // namespace
}  // namespace lumiread

// Termination requests end the player through its normal shutdown.
#include "ui/player/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QSignalSpy>
#include <chrono>
#include <optional>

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

TEST(QuitSignalsTest, TerminatedPlayerRemovesItsRunFolder) {
  testing::TempFolder home;
  testing::PlayerProcess player(home.path(), {"/nosplash", SAMPLE_BOOK});
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForRunFolder(std::chrono::seconds(60)));
  const std::optional<int> status = player.Signal(SIGTERM, std::chrono::seconds(60));
  ASSERT_TRUE(status) << "the player kept running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(player.HasRunFolder());
}

}  // namespace
}  // namespace lumiread

// The ALSA sink on a device that plays at its rate (clock_pcm.cpp, ALSA's "default" for these
// tests): the device starts with the first frame written, what waits in it is counted before and
// while it plays, a drop cuts it off, and the page sound plays through it to its end.
#include "audio/alsa_sink.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "audio/player_params.h"
#include "audio/wave_player.h"
#include "audio_test_support.h"
#include "wave_fixtures.h"

namespace lumiread {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = 44100;
constexpr auto kBlockTime = milliseconds(int64_t{kBlockSize} / kBytesPerSampleFrame * 1000 / kRate);  // 92 ms

class AlsaSinkTest : public ::testing::Test {
 protected:
  // ALSA reads this configuration instead of the system's: its "default" is the clock device.
  void SetUp() override {
    const std::string config = folder_ / "asound.conf";
    std::ofstream(config) << "pcm.!default { type lumiread_clock }\n"
                             "pcm_type.lumiread_clock { lib \"" CLOCK_PCM_MODULE "\" }\n";
    if (const char* old = std::getenv("ALSA_CONFIG_PATH")) saved_ = old;
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) {
      ::unsetenv("ALSA_CONFIG_PATH");
    } else {
      ::setenv("ALSA_CONFIG_PATH", saved_.c_str(), 1);
    }
  }

  // How long until done() holds, polling as the players do; nothing when 5 s pass first.
  template <typename Done>
  static std::optional<Clock::duration> TimeUntil(Clock::time_point from, Done done) {
    while (!done()) {
      if (Clock::now() - from > std::chrono::seconds(5)) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return Clock::now() - from;
  }

  testing::TempDir folder_{"lumiread-alsa"};
  std::string saved_;
};

TEST_F(AlsaSinkTest, TheDeviceStartsWithTheFirstFrameAndCountsWhatWaits) {
  ASSERT_TRUE(AlsaSink::DeviceExists());
  AlsaSink sink;
  ASSERT_TRUE(sink.Open(kRate));
  EXPECT_EQ(sink.QueuedBlocks(), 0);
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(sink.Write(Bytes(2 * kBlockSize, 0)));
  EXPECT_EQ(sink.QueuedBlocks(), 2) << "written is waiting, not played";
  // Far less than the device's buffer plays at once, at the device's pace.
  const auto played = TimeUntil(start, [&] { return sink.QueuedBlocks() == 0; });
  ASSERT_TRUE(played) << "the device never started";
  EXPECT_GE(*played, 2 * kBlockTime - milliseconds(10));

  // A drop cuts off what waits; the device opens again and starts again.
  ASSERT_TRUE(sink.Write(Bytes(4 * kBlockSize, 0)));
  EXPECT_EQ(sink.QueuedBlocks(), 4);
  sink.Drop();
  EXPECT_EQ(sink.QueuedBlocks(), 0);
  sink.Close();
  ASSERT_TRUE(sink.Open(22050));
  ASSERT_TRUE(sink.Write(Bytes(kBlockSize, 0)));
  EXPECT_EQ(sink.QueuedBlocks(), 1);
  EXPECT_TRUE(TimeUntil(Clock::now(), [&] { return sink.QueuedBlocks() == 0; }));
  sink.Close();
}

TEST_F(AlsaSinkTest, ThePageSoundPlaysToItsEndAndStopsAtOnce) {
  WavePlayer player(std::make_unique<AlsaSink>());
  // A fifth of a second, shorter than the device's buffer.
  const testing::WaveBytes short_sound =
      testing::PcmImage(1, 16, 22050, testing::WaveBytes(22050 * 2 / 5, 0));
  Clock::time_point start = Clock::now();
  ASSERT_EQ(player.Play(short_sound), WaveError::kNone);
  const auto played = TimeUntil(start, [&] { return !player.Playing(); });
  ASSERT_TRUE(played);
  EXPECT_GE(*played, milliseconds(190));

  const testing::WaveBytes long_sound = testing::PcmImage(1, 16, 22050, testing::WaveBytes(22050 * 2 * 3, 0));
  ASSERT_EQ(player.Play(long_sound), WaveError::kNone);
  std::this_thread::sleep_for(milliseconds(100));
  start = Clock::now();
  player.Stop();
  EXPECT_LT(Clock::now() - start, milliseconds(500));
  EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace lumiread

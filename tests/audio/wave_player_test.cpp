/*
 * Tests WavePlayer, which parses a wave image and plays it on its own thread into the AudioSink it
 * owns. Output through a WavSink must match the 16-bit stereo conversion. A second Play or a Stop
 * must cut the current sound by dropping and closing the sink. A refused image opens nothing. The
 * process-wide player started from a "wav:" choice writes to a "-page" file. RecordingSink wraps a
 * real-time-paced NullSink so that sounds keep playing while each open is recorded.
 */
#include "audio/wave_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/null_sink.h"
#include "audio/wav_sink.h"
#include "audio_test_support.h"
#include "support/temp_folder.h"
#include "wave_fixtures.h"

namespace lumiread {
namespace {

using namespace std::chrono_literals;
using testing::PcmImage;
using testing::Ramp;
using testing::WaveBytes;

// A sink paced like a device that keeps what each open was given and how it ended.
class RecordingSink : public AudioSink {
 public:
  // One Run is recorded for each Open: its rate, every byte written and whether it was dropped or
  // closed.
  struct Run {
    int rate = 0;
    WaveBytes pcm;
    bool dropped = false;
    bool closed = false;
  };

  // Write, Drop and Close record into the last Run, so they depend on Open having been called
  // first.
  bool Open(int rate) override {
    runs.push_back({rate, {}, false, false});
    return paced_.Open(rate);
  }
  bool Write(std::span<const uint8_t> block) override {
    runs.back().pcm.insert(runs.back().pcm.end(), block.begin(), block.end());
    return paced_.Write(block);
  }
  int QueuedBlocks() override { return paced_.QueuedBlocks(); }
  void Drop() override {
    runs.back().dropped = true;
    paced_.Drop();
  }
  // Close only records the fact; the paced NullSink is left as it is.
  void Close() override { runs.back().closed = true; }

  // Read only while the player is idle: its thread has been joined or has ended.
  std::vector<Run> runs;

 private:
  // With real-time pacing, written blocks stay queued, so a long sound is still playing when the
  // test acts.
  NullSink paced_{NullSink::Pacing::kRealTime};
};

// Polls every 5 ms for up to 10 s and returns false on timeout, so a stuck player fails the test
// instead of hanging it.
bool WaitUntilIdle(const WavePlayer& player) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (!player.Playing()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// What a device is given for 8-bit samples: signed 16-bit, mono on both channels.
WaveBytes Widened(const WaveBytes& u8, int channels) {
  WaveBytes out;
  for (uint8_t b : u8) {
    for (int c = 0; c < 3 - channels; ++c) out.insert(out.end(), {0, static_cast<uint8_t>(b - 128)});
  }
  return out;
}

TEST(WavePlayerTest, WavSinkGetsTheImageAsStereo16) {
  testing::TempFolder dir;
  const WaveBytes u8 = Ramp(5001);
  const WaveBytes s16 = Ramp(4000, 101);
  WaveBytes s16_mono_doubled;
  // Repeats each 2-byte mono sample for left and right.
  for (size_t i = 0; i < s16.size(); i += 2) {
    s16_mono_doubled.insert(s16_mono_doubled.end(), {s16[i], s16[i + 1], s16[i], s16[i + 1]});
  }
  struct Case {
    const char* name;
    WaveBytes image;
    int rate;
    WaveBytes expected;
  };
  const Case cases[] = {
      {"u8-mono", PcmImage(1, 8, 11025, u8), 11025, Widened(u8, 1)},
      {"u8-stereo", PcmImage(2, 8, 22050, u8), 22050, Widened(WaveBytes(u8.begin(), u8.end() - 1), 2)},
      {"s16-mono", PcmImage(1, 16, 8000, s16), 8000, s16_mono_doubled},
      {"s16-stereo", PcmImage(2, 16, 44100, s16), 44100, s16},
  };
  for (const Case& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".wav");
    {
      WavePlayer player(std::make_unique<WavSink>(path));
      ASSERT_EQ(player.Play(c.image), WaveError::kNone) << c.name;
      ASSERT_TRUE(WaitUntilIdle(player)) << c.name;
    }
    const testing::Pcm pcm = testing::ReadWav(path);
    EXPECT_EQ(pcm.rate, c.rate) << c.name;
    EXPECT_TRUE(pcm.data == c.expected) << c.name << ": " << pcm.data.size() << " bytes";
  }
}

TEST(WavePlayerTest, ASecondPlayCutsTheFirst) {
  auto owned = std::make_unique<RecordingSink>();
  RecordingSink& sink = *owned;
  WavePlayer player(std::move(owned));
  // 30 s of 8-bit mono at 8000 Hz.
  const WaveBytes long_sound = Ramp(8000 * 30);  // 30 s: most of it still to be queued
  const WaveBytes short_sound = Ramp(2205);
  ASSERT_EQ(player.Play(PcmImage(1, 8, 8000, long_sound)), WaveError::kNone);
  // Gives the first sound time to start before it is cut.
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(player.Play(PcmImage(1, 8, 22050, short_sound)), WaveError::kNone);
  ASSERT_TRUE(WaitUntilIdle(player));
  ASSERT_EQ(sink.runs.size(), 2u);
  EXPECT_EQ(sink.runs[0].rate, 8000);
  EXPECT_TRUE(sink.runs[0].dropped);
  EXPECT_TRUE(sink.runs[0].closed);
  // Played in full, the long sound would reach 4 bytes per input byte; the first run must have
  // received less than half of that.
  EXPECT_LT(sink.runs[0].pcm.size(), long_sound.size() * 4 / 2);
  EXPECT_EQ(sink.runs[1].rate, 22050);
  EXPECT_FALSE(sink.runs[1].dropped);
  EXPECT_TRUE(sink.runs[1].closed);
  EXPECT_TRUE(sink.runs[1].pcm == Widened(short_sound, 1));
}

TEST(WavePlayerTest, StopDuringPlaybackReturnsPromptly) {
  auto owned = std::make_unique<RecordingSink>();
  RecordingSink& sink = *owned;
  WavePlayer player(std::move(owned));
  // 20 s of silence: 44100 frames per second at 4 bytes per frame.
  ASSERT_EQ(player.Play(PcmImage(2, 16, 44100, WaveBytes(44100 * 4 * 20))), WaveError::kNone);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(player.Playing());
  const auto start = std::chrono::steady_clock::now();
  player.Stop();
  // Far less than the 20 s of sound or the second or so queued at the device.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(player.Playing());
  ASSERT_EQ(sink.runs.size(), 1u);
  EXPECT_TRUE(sink.runs[0].dropped);
  EXPECT_TRUE(sink.runs[0].closed);
  player.Stop();  // stopping again, with nothing playing, is harmless
}

TEST(WavePlayerTest, MalformedImagesAreRefusedWithoutPlaying) {
  auto owned = std::make_unique<RecordingSink>();
  RecordingSink& sink = *owned;
  WavePlayer player(std::move(owned));
  // Starts a long sound, so the refusals that follow must still stop it.
  ASSERT_EQ(player.Play(PcmImage(1, 8, 8000, Ramp(8000 * 30))), WaveError::kNone);
  const WaveBytes text = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'};
  EXPECT_EQ(player.Play(text), WaveError::kNotWave);
  EXPECT_FALSE(player.Playing());  // the sound before is stopped all the same
  EXPECT_EQ(player.Play(PcmImage(1, 24, 8000, Ramp(30))), WaveError::kBadFormat);
  // An empty image is refused as not a wave.
  EXPECT_EQ(player.Play({}), WaveError::kNotWave);
  EXPECT_FALSE(player.Playing());
  ASSERT_EQ(sink.runs.size(), 1u);  // nothing was opened for the refused images
  EXPECT_TRUE(sink.runs[0].dropped);
}

TEST(WavePlayerTest, ProcessPlayerWritesAWavFileOfItsOwn) {
  testing::TempFolder dir;
  const char* old = std::getenv("LUMIREAD_AUDIO");
  const std::string saved = old ? old : "";
  ::setenv("LUMIREAD_AUDIO", ("wav:" + (dir / "out.wav")).c_str(), 1);
  // Clears the process-wide player so that GetWavePlayer builds a new one from the "wav:" choice
  // just set.
  ResetWavePlayerForTest();
  WavePlayer& player = GetWavePlayer();
  // Repeated calls return the same player.
  EXPECT_EQ(&player, &GetWavePlayer());
  ASSERT_EQ(player.Play(PcmImage(1, 8, 8000, Ramp(100))), WaveError::kNone);
  ASSERT_TRUE(WaitUntilIdle(player));
  // Resets again before the environment is restored, so later code does not reuse a player bound
  // to this temporary folder.
  ResetWavePlayerForTest();
  if (old) {
    ::setenv("LUMIREAD_AUDIO", saved.c_str(), 1);
  } else {
    ::unsetenv("LUMIREAD_AUDIO");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));  // the music's file stays the music's
  // The player's output goes to out-page.wav, and must equal the widened mono samples.
  EXPECT_TRUE(testing::ReadWav(dir / "out-page.wav").data == Widened(Ramp(100), 1));
}

}  // namespace
}  // namespace lumiread

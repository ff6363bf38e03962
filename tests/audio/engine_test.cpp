/*
 * Checks Mp3Engine end to end by encoding synthetic tones to MP3, playing them through a sink and
 * inspecting what the sink received. PlayToWav plays a file through a WavSink and reads back each
 * WAV file it wrote, one per device rate. That output is compared byte for byte with libmpg123's
 * own decode and with the mpg123 program, minus the kFirstBlockSkip bytes each open's first block
 * loses. StuckSink and NoDeviceSink stand in for a device that never drains and one that never
 * opens, to test stopping and failure paths.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/mp3_engine.h"
#include "audio/null_sink.h"
#include "audio/player_params.h"
#include "audio/wav_sink.h"
#include "audio_test_support.h"

namespace lumiread {
namespace {

using testing::Pcm;
using testing::TempDir;

// Polls every 2 ms with no time limit, so a track that never reaches kStopped hangs the test.
void WaitUntilStopped(const Mp3Engine& engine) {
  while (engine.GetState() != PlayerState::kStopped)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Plays path to WAV files in dir; returns their PCM, one per device rate.
std::vector<Pcm> PlayToWav(const std::string& path, const TempDir& dir, int volume = -1) {
  auto owned = std::make_unique<WavSink>(dir / "out.wav");
  // The raw pointer outlives the unique_ptr's move into the engine, but it is only valid while the
  // engine owns the sink.
  WavSink* sink = owned.get();
  std::vector<Pcm> result;
  {
    Mp3Engine engine(std::move(owned));
    if (volume >= 0) engine.SetVolume(volume);
    if (!engine.PlayFile(path)) return result;
    WaitUntilStopped(engine);
    // The sink's files are read inside this block, before the engine and the sink it owns are
    // destroyed at the closing brace.
    for (const std::string& file : sink->files()) result.push_back(testing::ReadWav(file));
  }
  return result;
}

struct Format {
  const char* name;
  int rate, channels, kbps;
  // Extra arguments for the encoder, such as "-t" (no info frame) or "--freeformat".
  const char* lame_args;
  const char* riff;  // no wrapper when null; the software its LIST chunk names, or none when empty
};

class EngineOutputTest : public ::testing::TestWithParam<Format> {};

// What the device gets equals libmpg123's own decode of the file, less the
// bytes the first block after an open loses.
TEST_P(EngineOutputTest, MatchesTheReferenceDecoder) {
  const Format f = GetParam();
  TempDir dir;
  Bytes mp3 =
      EncodeMp3(MakeTone(f.rate, f.channels, 1.5), f.rate, f.channels, f.kbps, f.lame_args, dir.path());
  ASSERT_FALSE(mp3.empty());
  // A copy without the RIFF wrapper is kept so that the reference decoders see plain MP3.
  const Bytes bare_mp3 = mp3;
  if (f.riff != nullptr) mp3 = WrapInRiff(mp3, f.rate, f.channels, f.riff);
  const std::string path = dir / "track.mp3";
  ASSERT_TRUE(WriteFile(path, mp3));

  const std::vector<Pcm> played = PlayToWav(path, dir);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].rate, f.rate);
  // Reference from a copy without the RIFF wrapper, which mpg123 need not know.
  const std::string bare = dir / "bare.mp3";
  WriteFile(bare, bare_mp3);
  const std::vector<Pcm> reference = testing::ReferenceDecode(bare);
  ASSERT_EQ(reference.size(), 1u);
  EXPECT_EQ(reference[0].rate, f.rate);
  // The engine's first block after an open drops kFirstBlockSkip bytes, so the reference is
  // trimmed the same way before the comparison.
  const Bytes expected = testing::WithoutFirstBytes(reference[0].data, kFirstBlockSkip);
  ASSERT_GT(expected.size(), 0u);
  EXPECT_TRUE(played[0].data == expected)
      << played[0].data.size() << " bytes played, " << expected.size() << " expected";
  // The mpg123 program as an independent outside reference.
  const Bytes cli = testing::CommandLineDecode(bare, dir / "cli.raw");
  ASSERT_FALSE(cli.empty());
  EXPECT_TRUE(played[0].data == testing::WithoutFirstBytes(cli, kFirstBlockSkip));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EngineOutputTest,
    ::testing::Values(Format{"mpeg1_stereo_44k", 44100, 2, 128, "", nullptr},
                      Format{"mpeg1_mono_48k", 48000, 1, 64, "", nullptr},
                      Format{"mpeg2_stereo_22k", 22050, 2, 64, "", nullptr},
                      Format{"mpeg2_mono_24k", 24000, 1, 32, "", nullptr},
                      Format{"mpeg2_mono_16k_id3", 16000, 1, 32, "--id3v2-only --tt Title", nullptr},
                      Format{"mpeg25_stereo_11k", 11025, 2, 32, "", nullptr},
                      Format{"mpeg25_mono_8k_riff", 8000, 1, 8, "", ""},
                      Format{"mpeg1_stereo_riff", 44100, 2, 96, "-t", ""},
                      Format{"mpeg1_stereo_riff_list", 44100, 2, 128, "", "Lavf58.76.100"},
                      Format{"mpeg1_stereo_free_format", 44100, 2, 200, "--freeformat", nullptr},
                      Format{"mpeg2_mono_free_format_riff_list", 22050, 1, 40, "--freeformat -t", "Lavf58"}),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

TEST(EngineTest, VolumeScalesEverySample) {
  TempDir dir;
  const std::string path = dir / "track.mp3";
  ASSERT_TRUE(WriteFile(path, EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 128, "", dir.path())));
  const Bytes full = PlayToWav(path, dir, 100).at(0).data;
  const Bytes fifth = PlayToWav(path, dir, 20).at(0).data;
  ASSERT_EQ(full.size(), fifth.size());
  double sum_full = 0, sum_fifth = 0;
  int worst = 0;
  // Walks both outputs as 16-bit little-endian samples; the i + 1 bound skips a trailing odd byte.
  for (size_t i = 0; i + 1 < full.size(); i += 2) {
    const int a = static_cast<int16_t>(full[i] | full[i + 1] << 8);
    const int b = static_cast<int16_t>(fifth[i] | fifth[i + 1] << 8);
    sum_full += double(a) * a;
    sum_fifth += double(b) * b;
    // This is the largest per-sample distance from an exact fifth; for a = 1000 the expected value
    // is 200, so b = 202 gives 2, which is still allowed.
    worst = std::max(worst, static_cast<int>(std::lround(std::abs(b - 0.2 * a))));
  }
  // The RMS ratio, sqrt of the energy quotient, must be within 0.002 of the volume ratio 20/100.
  EXPECT_NEAR(std::sqrt(sum_fifth / sum_full), 0.2, 0.002);
  EXPECT_LE(worst, 2);  // rounding of the synthesis only
  EXPECT_GT(sum_full, 0);
}

TEST(EngineTest, ARateChangeInsideATrackReopensTheDevice) {
  TempDir dir;
  // "-t" leaves out the info frame, so the joined file switches straight from 44.1 kHz stereo
  // frames to 22.05 kHz mono ones. The engine must then close and reopen the device, and the
  // WavSink writes a second file.
  const Bytes a = EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 128, "-t", dir.path());
  const Bytes b = EncodeMp3(MakeTone(22050, 1, 1.0), 22050, 1, 32, "-t", dir.path());
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  const std::string path = dir / "joined.mp3";
  ASSERT_TRUE(WriteFile(path, joined));
  const std::vector<Pcm> played = PlayToWav(path, dir);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].rate, 44100);
  EXPECT_EQ(played[1].rate, 22050);
  // Each open's first block loses its first bytes, the reopen's as well.
  const std::vector<Pcm> reference = testing::ReferenceDecode(path);
  ASSERT_EQ(reference.size(), 2u);
  EXPECT_TRUE(played[0].data == testing::WithoutFirstBytes(reference[0].data, kFirstBlockSkip));
  EXPECT_TRUE(played[1].data == testing::WithoutFirstBytes(reference[1].data, kFirstBlockSkip));
}

TEST(EngineTest, FilesWithoutFramesAreRefused) {
  TempDir dir;
  WriteFile(dir / "empty.mp3", {});
  // Two megabytes with no sync byte anywhere must end the search without a track starting.
  WriteFile(dir / "zeros.mp3", Bytes(2 * 1024 * 1024, 0));
  std::filesystem::create_directory(dir / "folder.mp3");
  Mp3Engine engine(std::make_unique<NullSink>());
  // missing.mp3 is never created and folder.mp3 is a directory; each of the four must be refused
  // and leave the engine stopped.
  for (const char* name : {"empty.mp3", "zeros.mp3", "folder.mp3", "missing.mp3"}) {
    EXPECT_FALSE(engine.PlayFile(dir / name)) << name;
    EXPECT_EQ(engine.GetState(), PlayerState::kStopped);
  }
}

TEST(EngineTest, DamagedFilesPlayToAClearEnd) {
  TempDir dir;
  Bytes mp3 = EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 128, "", dir.path());
  Bytes garbage = mp3;
  // This inserts 1000 0xFF bytes mid-file, which look like sync bytes. cut.mp3 ends 7 bytes past
  // the midpoint, inside a frame.
  garbage.insert(garbage.begin() + static_cast<long>(mp3.size() / 2), 1000, 0xFF);
  WriteFile(dir / "garbage.mp3", garbage);
  WriteFile(dir / "cut.mp3", Bytes(mp3.begin(), mp3.begin() + static_cast<long>(mp3.size() / 2 + 7)));
  for (const char* name : {"garbage.mp3", "cut.mp3"}) {
    const std::vector<Pcm> played = PlayToWav(dir / name, dir);
    ASSERT_EQ(played.size(), 1u) << name;
    EXPECT_GT(played[0].data.size(), 0u) << name;
  }
}

// A device that never drains: the player thread waits on a full queue.
class StuckSink : public AudioSink {
 public:
  bool Open(int) override { return true; }
  bool Write(std::span<const uint8_t>) override { return true; }
  // The queue always looks full, so the player thread keeps waiting for room and only StopTrack
  // can end playback.
  int QueuedBlocks() override { return kQueueLimit; }
  void Drop() override { ++drops; }
  void Close() override { ++closes; }
  std::atomic<int> drops{0};
  std::atomic<int> closes{0};
};

TEST(EngineTest, StopEndsPlaybackPromptlyAndCutsTheQueue) {
  TempDir dir;
  const std::string path = dir / "long.mp3";
  ASSERT_TRUE(WriteFile(path, EncodeMp3(MakeTone(44100, 2, 5.0), 44100, 2, 128, "", dir.path())));
  auto owned = std::make_unique<StuckSink>();
  StuckSink* sink = owned.get();
  Mp3Engine engine(std::move(owned));
  ASSERT_TRUE(engine.PlayFile(path));
  EXPECT_EQ(engine.GetState(), PlayerState::kPlaying);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  engine.StopTrack();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(engine.GetState(), PlayerState::kStopped);
  // One stop must drop the queued audio once and close the device once.
  EXPECT_EQ(sink->drops, 1);
  EXPECT_EQ(sink->closes, 1);
  // The next track starts normally after a stop.
  ASSERT_TRUE(engine.PlayFile(path));
  EXPECT_EQ(engine.GetState(), PlayerState::kPlaying);
}

class NoDeviceSink : public AudioSink {
 public:
  // Open fails, so PlayFile still accepts the valid file, but the track ends at once with no
  // frames played.
  bool Open(int) override { return false; }
  bool Write(std::span<const uint8_t>) override { return false; }
  int QueuedBlocks() override { return 0; }
  void Drop() override {}
  void Close() override {}
};

TEST(EngineTest, WithoutADeviceTheTrackEndsAtOnce) {
  TempDir dir;
  const std::string path = dir / "track.mp3";
  ASSERT_TRUE(WriteFile(path, EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 128, "", dir.path())));
  Mp3Engine engine(std::make_unique<NoDeviceSink>());
  EXPECT_TRUE(engine.PlayFile(path));
  EXPECT_EQ(engine.GetState(), PlayerState::kStopped);
  EXPECT_EQ(engine.FrameCount(), 0u);
}

TEST(EngineTest, PacedPlaybackTakesRealTime) {
  TempDir dir;
  const std::string path = dir / "track.mp3";
  ASSERT_TRUE(WriteFile(path, EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 128, "", dir.path())));
  // Real-time pacing makes the sink take as long as the audio lasts, so a one-second tone should
  // take between 0.9 and 1.5 s.
  Mp3Engine engine(std::make_unique<NullSink>(NullSink::Pacing::kRealTime));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine.PlayFile(path));
  WaitUntilStopped(engine);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(engine.TrackRate(), 44100);
  // One second at 44100 Hz with MPEG-1 Layer III's 1152 samples per frame is about 38.3 frames, so
  // more than 38 means the whole tone was decoded.
  EXPECT_GT(engine.FrameCount(), 38u);
}

}  // namespace
}  // namespace lumiread

/*
 * Tests the audio sinks. A WavSink keeps writing one file while the rate stays the same and starts
 * a numbered file when the rate changes. CreateAudioSink picks a sink from a choice string, and an
 * unknown string still gives a sink that opens. A real-time-paced NullSink keeps written blocks
 * queued until Drop, while the default NullSink queues nothing.
 */
#include <gtest/gtest.h>

#include "audio/audio_sink.h"
#include "audio/null_sink.h"
#include "audio/wav_sink.h"
#include "audio_test_support.h"

namespace lumiread {
namespace {

using testing::TempDir;

TEST(WavSinkTest, WritesOneValidFilePerRate) {
  TempDir dir;
  const Bytes block(4000, 0x11);
  {
    WavSink sink(dir / "out.wav");
    ASSERT_TRUE(sink.Open(44100));
    ASSERT_TRUE(sink.Write(block));
    sink.Close();
    ASSERT_TRUE(sink.Open(44100));  // the next track at the same rate continues the file
    ASSERT_TRUE(sink.Write(block));
    sink.Close();
    // A new rate closes out the first file and opens out-2.wav.
    ASSERT_TRUE(sink.Open(22050));
    ASSERT_TRUE(sink.Write(Bytes(8, 0x22)));
    sink.Close();
    EXPECT_EQ(sink.files(), (std::vector<std::string>{dir / "out.wav", dir / "out-2.wav"}));
  }
  const Bytes first = ReadFile(dir / "out.wav");
  ASSERT_EQ(first.size(), 44u + 8000u);
  // The first file's header is compared byte for byte with a fixed 44-byte header.
  const Bytes expected_header = {'R', 'I', 'F',  'F',  0x64, 0x1F, 0,    0,    'W',  'A', 'V',
                                 'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                 2,   0,   0x44, 0xAC, 0,    0,    0x10, 0xB1, 2,    0,   4,
                                 0,   16,  0,    'd',  'a',  't',  'a',  0x40, 0x1F, 0,   0};
  EXPECT_TRUE(Bytes(first.begin(), first.begin() + 44) == expected_header);
  const testing::Pcm second = testing::ReadWav(dir / "out-2.wav");
  EXPECT_EQ(second.rate, 22050);
  EXPECT_TRUE(second.data == Bytes(8, 0x22));
}

TEST(WavSinkTest, AnUnwritablePathFailsToOpen) {
  // Opening fails, and a Write after the failed Open also fails instead of writing anywhere.
  WavSink sink("/nonexistent-folder/out.wav");
  EXPECT_FALSE(sink.Open(44100));
  EXPECT_FALSE(sink.Write(Bytes(4, 0)));
}

TEST(AudioSinkTest, EnvironmentChoosesTheSink) {
  TempDir dir;
  // The returned unique_ptr is a temporary, so the sink lives only until the end of the check.
  EXPECT_NE(dynamic_cast<NullSink*>(CreateAudioSink("null").get()), nullptr);
  EXPECT_NE(dynamic_cast<WavSink*>(CreateAudioSink("wav:" + (dir / "x.wav")).get()), nullptr);
  // The default is the device, or the null sink on a machine without one; either opens.
  for (const char* choice : {"", "alsa", "bogus"}) {
    std::unique_ptr<AudioSink> sink = CreateAudioSink(choice);
    ASSERT_NE(sink, nullptr);
    // Streaming the choice names which string failed.
    EXPECT_TRUE(sink->Open(44100)) << choice;
    sink->Close();
  }
}

TEST(NullSinkTest, PacingCountsBlocksUntilPlayed) {
  NullSink paced(NullSink::Pacing::kRealTime);
  ASSERT_TRUE(paced.Open(44100));
  // Blocks written with real-time pacing stay queued, three in a row, until Drop empties the
  // queue.
  for (int i = 0; i < 3; ++i) paced.Write(Bytes(16384, 0));
  EXPECT_EQ(paced.QueuedBlocks(), 3);
  paced.Drop();
  EXPECT_EQ(paced.QueuedBlocks(), 0);
  NullSink instant;
  ASSERT_TRUE(instant.Open(44100));
  instant.Write(Bytes(16384, 0));
  EXPECT_EQ(instant.QueuedBlocks(), 0);
}

}  // namespace
}  // namespace lumiread

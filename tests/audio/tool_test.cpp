/*
 * Runs the built lumiread-audio program through the shell and checks its exit status, its combined
 * output and the WAV file it writes. Expected frame counts come from reading the same MP3 bytes
 * with FrameReader.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "audio/frame_reader.h"
#include "audio/player_params.h"
#include "audio_test_support.h"
#include "support/run_command.h"

namespace lumiread {
namespace {

using testing::TempDir;

using ToolRun = testing::CommandResult;

ToolRun RunTool(const std::string& args) {
  // Appends 2>&1 so error messages are captured in out along with normal output.
  return testing::RunCommand(std::string(LUMIREAD_BIN_DIR) + "/lumiread-audio " + args + " 2>&1");
}

// Reads frames from memory until ReadFrame fails; the buffer holds the longest possible frame.
size_t CountFrames(const Bytes& mp3) {
  MemorySource source(mp3);
  FrameReader reader(source);
  uint8_t frame[kMaxFrameLength];
  size_t count = 0;
  while (reader.ReadFrame(frame)) ++count;
  return count;
}

TEST(ToolTest, PlaysAFolderToAWavFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "music");
  const Bytes mp3 = EncodeMp3(MakeTone(22050, 1, 0.5), 22050, 1, 32, "-t", dir.path());
  WriteFile(dir / "music/one.mp3", mp3);
  WriteFile(dir / "music/two.mp3", mp3);
  // Paths are wrapped in single quotes for the shell. Three tracks are asked for from a folder of
  // two files.
  const ToolRun run =
      RunTool("'" + (dir / "music") + "' --tracks 3 --volume 100 --wav '" + (dir / "out.wav") + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  // Counted from the same bytes the tool is given, so the reported frame count must match exactly.
  const std::string frames = std::to_string(CountFrames(mp3));
  EXPECT_NE(run.out.find("music/one.mp3: 22050 Hz, " + frames + " frames"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("music/two.mp3: 22050 Hz"), std::string::npos) << run.out;
  // Three tracks at one rate continue one file; each track's device open loses the first bytes.
  const testing::Pcm pcm = testing::ReadWav(dir / "out.wav");
  // Both files hold the same bytes, so one reference decode stands for every track played.
  const Bytes one = testing::ReferenceDecode(dir / "music/one.mp3").at(0).data;
  EXPECT_EQ(pcm.data.size(), 3 * one.size() - 3 * kFirstBlockSkip);
}

TEST(ToolTest, ReportsFilesWithoutFramesAndUsageErrors) {
  TempDir dir;
  WriteFile(dir / "zeros.mp3", Bytes(100000, 0));
  const ToolRun zeros = RunTool("'" + (dir / "zeros.mp3") + "' --wav '" + (dir / "out.wav") + "'");
  // A file with no frames exits with status 2 and a message that names it.
  EXPECT_EQ(zeros.status, 2);
  EXPECT_NE(zeros.out.find("zeros.mp3: no MPEG audio frames found"), std::string::npos) << zeros.out;
  // Usage errors exit with status 1: no arguments, a volume of 500, or zero tracks.
  EXPECT_EQ(RunTool("").status, 1);
  EXPECT_EQ(RunTool("x.mp3 --volume 500").status, 1);
  EXPECT_EQ(RunTool("'" + dir.path() + "' --tracks 0").status, 1);
}

}  // namespace
}  // namespace lumiread

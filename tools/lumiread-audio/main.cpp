// lumiread-audio: plays an MP3 file or a folder of them through the player's
// engine and playlist, to the sound device or a WAV file, and reports each track.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "audio/mp3_engine.h"
#include "audio/mp3_player.h"
#include "audio/wav_sink.h"

namespace {

// Exit status used when a folder holds no *.mp3 files or when any played track yields no MPEG
// audio frames.
constexpr int kExitNoFrames = 2;

// True only when stat succeeds and reports a directory; a missing path counts as a file and is
// handed to the player as it is.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumiread;
  CLI::App app{"Plays MP3 files through the player and reports each track's rate and frame count."};
  std::string target;
  int volume = 100;
  std::string wav;
  int tracks = 0;
  app.add_option("FILE_OR_FOLDER", target, "an MP3 file, or a folder whose *.mp3 files play in order")
      ->required();
  app.add_option("--volume", volume, "volume in percent")->check(CLI::Range(0, 100));
  app.add_option("--wav", wav, "write the sound to this WAV file instead of the device");
  app.add_option("--tracks", tracks, "tracks to play (default: the file, or every file of the folder once)")
      ->check(CLI::PositiveNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help is a success; every other parse error is a usage error, status 1.
    return app.exit(e) == 0 ? 0 : 1;
  }

  // A non-owning pointer kept after ownership moves into the engine, so the written file names can
  // still be listed once playback stops.
  WavSink* wav_sink = nullptr;
  std::unique_ptr<AudioSink> sink;
  if (!wav.empty()) {
    auto owned = std::make_unique<WavSink>(wav);
    wav_sink = owned.get();
    sink = std::move(owned);
  } else {
    sink = CreateAudioSinkFromEnvironment();
  }
  Mp3Engine engine(std::move(sink));
  Mp3Player player(engine);
  player.SetVolume(volume);

  const bool folder = IsFolder(target);
  // A folder is passed with a trailing slash, so "music" becomes "music/"; a file path is passed
  // unchanged.
  player.SetTrackFromPath(folder && !target.ends_with('/') ? target + "/" : target);
  if (folder && player.playlist().empty()) {
    std::fprintf(stderr, "%s: no *.mp3 files in this folder\n", target.c_str());
    return kExitNoFrames;
  }
  // By default a folder of 3 files plays 3 tracks and a single file plays 1.
  if (tracks == 0) tracks = folder ? static_cast<int>(player.playlist().size()) : 1;

  int failures = 0;
  // A folder starts with PlayNext and a single file with PlayCurrent; false means no frames were
  // found.
  bool playing = folder ? player.PlayNext() : player.PlayCurrent();
  // played counts every track tried, failures included, so --tracks 5 on a folder calls PlayNext
  // four more times after the first track.
  for (int played = 1;; ++played) {
    if (!playing) {
      std::fprintf(stderr, "%s: no MPEG audio frames found\n", player.CurrentPath().c_str());
      ++failures;
    } else {
      // Polls every 10 ms until the player stops, so the rate and frame count printed belong to
      // the finished track.
      while (player.GetState() != PlayerState::kStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::printf("%s: %d Hz, %llu frames\n", player.CurrentPath().c_str(), engine.TrackRate(),
                  static_cast<unsigned long long>(engine.FrameCount()));
    }
    if (played >= tracks) break;
    playing = player.PlayNext();
  }
  player.StopPlayback();
  if (wav_sink) {
    for (const std::string& file : wav_sink->files()) std::printf("wrote %s\n", file.c_str());
  }
  // The status is 2 if any track failed, even when others played.
  return failures > 0 ? kExitNoFrames : 0;
}

// The playback engine: one track at a time, played by its own thread that reads
// frames ahead, decodes them with libmpg123 and queues the PCM at a sink.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "audio/audio_sink.h"
#include "audio/byte_source.h"
#include "audio/event.h"
#include "audio/frame_reader.h"
#include "audio/wave_output.h"

namespace lumiread {

enum class PlayerState : int32_t { kStopped = 0, kOpened = 1, kPlaying = 2 };

class Mp3Engine {
 public:
  explicit Mp3Engine(std::unique_ptr<AudioSink> sink);
  ~Mp3Engine();
  Mp3Engine(const Mp3Engine&) = delete;
  Mp3Engine& operator=(const Mp3Engine&) = delete;

  // Stops the current track and starts path; false when it has no MPEG frame (or
  // cannot be opened), in which case nothing plays.
  bool PlayFile(const std::string& path);
  // Opens the current file and finds its first frame; state kOpened on success.
  bool OpenTrack();
  // Starts the player thread and returns once it plays or has failed.
  void StartTrack();
  // Stops the player thread, cutting queued sound, and returns once it has ended.
  void StopTrack();
  // Percent of full volume, 0 to 100; applies from the next frame on.
  void SetVolume(int percent);

  PlayerState GetState() const { return state_; }
  // The rate of the current track's first frame.
  int TrackRate() const { return track_rate_; }
  // Frames taken for playing from the current track so far.
  uint64_t FrameCount() const { return frame_count_; }

 private:
  void PlayerThread();
  void Finish();

  std::unique_ptr<AudioSink> sink_;
  WaveOutput output_;
  FileSource file_;
  FrameReader reader_{file_};
  std::string file_name_;
  int track_rate_ = 0;
  std::thread thread_;
  Event started_;
  Event finished_;
  std::atomic<PlayerState> state_{PlayerState::kStopped};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> frame_count_{0};
  std::atomic<bool> volume_on_{false};
  std::atomic<int> volume_percent_{100};
};

// The process's engine, made on first use with the sink LUMIREAD_AUDIO names.
Mp3Engine& GetMp3Engine();

}  // namespace lumiread

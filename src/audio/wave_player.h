// Plays one wave image at a time from memory, on a sink of its own so that it
// sounds over the background music (ALSA's default device mixes both). A new
// Play cuts the sound before it off at once, as a fast reader turning pages expects.
// Play and Stop are called from one thread; the sound plays on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "audio/audio_sink.h"
#include "audio/wave_image.h"

namespace lumiread {

class WavePlayer {
 public:
  explicit WavePlayer(std::unique_ptr<AudioSink> sink);
  ~WavePlayer();
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  // Stops what plays and starts playing the image in the background; the bytes
  // need not outlive the call. An image that does not parse is refused with its
  // error and nothing plays (what played before is stopped all the same).
  WaveError Play(std::span<const uint8_t> image);
  // Cuts the sound off and returns once the playing thread has ended.
  void Stop();
  // Whether a sound is still being played.
  bool Playing() const { return playing_; }

 private:
  void PlayerThread(std::vector<uint8_t> pcm, int rate);

  std::unique_ptr<AudioSink> sink_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> playing_{false};
};

// The process's page-sound player, made on first use with the sink LUMIREAD_AUDIO
// names; "wav:PATH" becomes PATH with "-page" before the extension, so that it
// never writes into the music's file.
WavePlayer& GetWavePlayer();
// Stops and drops the process's player; for tests only.
void ResetWavePlayerForTest();

}  // namespace lumiread

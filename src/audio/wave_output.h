// The bounded block queue in front of a sink: at most kQueueLimit blocks wait at
// the device, and the first block after each open loses its first kFirstBlockSkip bytes.
#pragma once

#include <atomic>
#include <span>

#include "audio/audio_sink.h"

namespace lumiread {

class WaveOutput {
 public:
  explicit WaveOutput(AudioSink& sink) : sink_(sink) {}

  bool Open(int rate);
  // Waits while the queue is full (or until stop is set), then queues the block.
  bool Queue(std::span<const uint8_t> block, const std::atomic<bool>& stop);
  // Waits until every queued block has played, or until stop is set.
  void WaitUntilPlayed(const std::atomic<bool>& stop);
  // Cuts queued sound off at once.
  void Cut();
  void Close();

  int rate() const { return rate_; }

 private:
  AudioSink& sink_;
  int rate_ = 0;
  bool first_block_ = false;
};

}  // namespace lumiread

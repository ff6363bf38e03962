// A sink without a device: for headless machines, tests and measurements.
#pragma once

#include <chrono>

#include "audio/audio_sink.h"

namespace lumiread {

class NullSink : public AudioSink {
 public:
  enum class Pacing {
    kNone,      // every block counts as played at once
    kRealTime,  // blocks take as long to play as they would on a device
  };

  explicit NullSink(Pacing pacing = Pacing::kNone) : pacing_(pacing) {}

  bool Open(int rate) override;
  bool Write(std::span<const uint8_t> block) override;
  int QueuedBlocks() override;
  void Drop() override;
  void Close() override {}

 private:
  using Clock = std::chrono::steady_clock;

  Pacing pacing_;
  int rate_ = 0;
  Clock::time_point played_until_{};
};

}  // namespace lumiread

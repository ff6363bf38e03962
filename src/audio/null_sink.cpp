/*
 * Stands in for an audio device without making sound. With real-time pacing it keeps the moment
 * when everything written so far would have finished playing at the open rate, and reports the
 * queue from the time left until then, so callers that poll QueuedBlocks wait as long as they
 * would on a device. With no pacing, writes are accepted and the queue always reads empty.
 */
#include "audio/null_sink.h"

#include <algorithm>

#include "audio/player_params.h"

namespace lumiread {

namespace {

// Play time of the whole sample frames in bytes: 16384 bytes at 44100 Hz are 4096 frames, and 4096
// * 1e9 / 44100 is about 92.88 ms.
std::chrono::nanoseconds Duration(size_t bytes, int rate) {
  return std::chrono::nanoseconds(static_cast<int64_t>(bytes / kBytesPerSampleFrame) * 1'000'000'000 / rate);
}

}  // namespace

bool NullSink::Open(int rate) {
  if (rate <= 0) return false;
  rate_ = rate;
  played_until_ = Clock::now();
  return true;
}

bool NullSink::Write(std::span<const uint8_t> block) {
  if (pacing_ == Pacing::kRealTime) {
    // Sound written after the queue has run dry starts now, not at the old end time.
    played_until_ = std::max(played_until_, Clock::now()) + Duration(block.size(), rate_);
  }
  return true;
}

int NullSink::QueuedBlocks() {
  if (pacing_ == Pacing::kNone) return 0;
  const auto ahead = played_until_ - Clock::now();
  if (ahead <= Clock::duration::zero()) return 0;
  const auto block = Duration(kBlockSize, rate_);
  // Rounds up, so a partly played block still counts: 100 ms ahead with 92.88 ms blocks gives 2.
  return static_cast<int>((ahead + block - std::chrono::nanoseconds(1)) / block);
}

void NullSink::Drop() { played_until_ = Clock::now(); }

}  // namespace lumiread

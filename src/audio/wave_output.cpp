/*
 * Puts pacing over one AudioSink. Open records the rate and re-arms the first-block cut. Queue and
 * WaitUntilPlayed poll the sink's queue count every kWaitStep until there is room or the queue is
 * empty, and give up as soon as stop is set.
 */
#include "audio/wave_output.h"

#include <thread>

#include "audio/player_params.h"

namespace lumiread {

bool WaveOutput::Open(int rate) {
  if (!sink_.Open(rate)) return false;
  rate_ = rate;
  first_block_ = true;
  return true;
}

bool WaveOutput::Queue(std::span<const uint8_t> block, const std::atomic<bool>& stop) {
  if (first_block_) {
    first_block_ = false;
    // A first block no longer than the cut is queued whole.
    if (block.size() > kFirstBlockSkip) block = block.subspan(kFirstBlockSkip);
  }
  while (sink_.QueuedBlocks() >= kQueueLimit && !stop) std::this_thread::sleep_for(kWaitStep);
  // Sound queued while stopping would be cut at once anyway.
  return !stop && sink_.Write(block);
}

void WaveOutput::WaitUntilPlayed(const std::atomic<bool>& stop) {
  while (sink_.QueuedBlocks() > 0 && !stop) std::this_thread::sleep_for(kWaitStep);
}

void WaveOutput::Cut() { sink_.Drop(); }

void WaveOutput::Close() { sink_.Close(); }

}  // namespace lumiread

// Fixed figures of the playback engine.
#pragma once

#include <chrono>
#include <cstddef>

namespace lumiread {

// Output is always 16-bit interleaved stereo: 4 bytes a sample frame.
inline constexpr int kOutputChannels = 2;
inline constexpr size_t kBytesPerSampleFrame = 4;
// PCM collected before one block is queued (about 93 ms at 44.1 kHz).
inline constexpr size_t kBlockSize = 16384;
// Blocks that may wait at the device at once (about three quarters of a second).
inline constexpr int kQueueLimit = 8;
// The first block after each device open loses this many bytes (about 20 ms at
// 44.1 kHz), so every track starts as listeners have always heard it.
inline constexpr size_t kFirstBlockSkip = 3500;
// Waiting for the device is done by polling at this period; it costs nothing
// measurable and keeps the player thread free of device callbacks.
inline constexpr std::chrono::milliseconds kWaitStep{77};
// The rate the output starts at before a track names its own.
inline constexpr int kDefaultRate = 44100;

}  // namespace lumiread

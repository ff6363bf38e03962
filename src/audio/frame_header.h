// The 4-byte header word that starts every MPEG audio frame (MPEG-1, MPEG-2 and
// MPEG-2.5, Layers I to III): which words are valid and what they describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumiread {

struct FrameHeader {
  uint32_t word = 0;
  int layer = 0;            // 1, 2 or 3
  int bitrate_kbps = 0;     // 0 for free format
  int sample_rate = 0;      // Hz
  int channels = 0;         // 1 or 2
  size_t frame_length = 0;  // bytes, header included; 0 for free format, whose header does not say
  size_t padding = 0;       // bytes of padding the frame carries (in frame_length when known)
};

// The largest frame_length any valid header describes (Layer II, 160 kbit/s at 8 kHz).
inline constexpr size_t kMaxFrameLength = 2881;

// Decodes a header word, or nullopt when it is not a frame header we play: the
// 11 sync bits set, a known MPEG version and layer, a bitrate index other than 15,
// a known sampling rate, and not the upper half 0xFFFE. Bitrate index 0 is free
// format: the frame's length is the distance to the next header of its stream.
std::optional<FrameHeader> ParseFrameHeader(uint32_t word);

// The fields every frame of one free-format stream shares: sync, version, layer,
// bitrate index and sampling rate.
inline constexpr uint32_t kStreamFieldsMask = 0xFFFEFC00u;

}  // namespace lumiread

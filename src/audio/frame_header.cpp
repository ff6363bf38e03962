#include "audio/frame_header.h"

namespace lumiread {

namespace {

// Bitrates in kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int kBitrates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                     {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};

// Sampling rates by version field (0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1) and rate index.
constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

}  // namespace

std::optional<FrameHeader> ParseFrameHeader(uint32_t word) {
  if ((word & 0xFFE00000u) != 0xFFE00000u || (word >> 16) == 0xFFFEu) return std::nullopt;
  const unsigned version = (word >> 19) & 3;
  const unsigned layer_bits = (word >> 17) & 3;
  const unsigned bitrate_index = (word >> 12) & 15;
  const unsigned rate_index = (word >> 10) & 3;
  // Version 1 is reserved: it names no sampling rate, so the frame cannot be played.
  if (version == 1 || layer_bits == 0 || bitrate_index == 15 || rate_index == 3) {
    return std::nullopt;
  }
  FrameHeader h;
  h.word = word;
  h.layer = 4 - static_cast<int>(layer_bits);
  const bool mpeg1 = version == 3;
  h.bitrate_kbps = kBitrates[mpeg1 ? 0 : 1][h.layer - 1][bitrate_index];
  h.sample_rate = kRates[version][rate_index];
  h.channels = ((word >> 6) & 3) == 3 ? 1 : 2;
  const size_t padding = (word >> 9) & 1;
  // Layer I counts in slots of four bytes.
  h.padding = h.layer == 1 ? padding * 4 : padding;
  const size_t bits_per_second = static_cast<size_t>(h.bitrate_kbps) * 1000;
  const size_t rate = static_cast<size_t>(h.sample_rate);
  if (bitrate_index == 0) {
    h.frame_length = 0;
  } else if (h.layer == 1) {
    h.frame_length = (12 * bits_per_second / rate + padding) * 4;
  } else if (h.layer == 3 && !mpeg1) {
    h.frame_length = 72 * bits_per_second / rate + padding;
  } else {
    h.frame_length = 144 * bits_per_second / rate + padding;
  }
  return h;
}

}  // namespace lumiread

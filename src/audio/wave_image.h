// Reading a RIFF/WAVE image held in memory (a page-turn sound, say): its PCM
// format and its sample bytes, and those samples in the layout every sink takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumiread {

enum class WaveError {
  kNone = 0,
  kNotWave,    // no "RIFF" ... "WAVE" header
  kNoFormat,   // no complete "fmt " chunk
  kNotPcm,     // a format other than plain PCM (tag 1): compressed, float, extensible
  kBadFormat,  // PCM with a channel count, sample size, block size or rate that cannot play
  kNoData,     // no "data" chunk
};

struct WaveFormat {
  int channels = 0;         // 1 or 2
  int bits_per_sample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  int rate = 0;             // sample frames a second
};

struct WaveImage {
  WaveFormat format;
  // Whole sample frames of the "data" chunk, inside the bytes that were parsed.
  std::span<const uint8_t> samples;
};

// Rates outside this range are refused as a bad format: no sound card plays them.
inline constexpr int kMinWaveRate = 1000;
inline constexpr int kMaxWaveRate = 384000;

// Parses the image. Chunks may come in any order; odd-sized chunks are followed by
// a pad byte; unknown chunks are skipped. A chunk size reaching past the end of the
// image (as streaming recorders leave it) is cut to the image, and the data to whole
// sample frames. The first "fmt " and "data" chunks count.
WaveError ParseWaveImage(std::span<const uint8_t> bytes, WaveImage& image);

// The image's samples as 16-bit little-endian interleaved stereo: 8-bit samples
// widened, mono copied to both channels.
std::vector<uint8_t> ToStereo16(const WaveImage& image);

}  // namespace lumiread

/*
 * Reads a WAVE image in place. ParseWaveImage walks the chunks up to the end the RIFF size allows,
 * keeps the first "fmt " and "data" chunks, checks the format, and returns the samples as a span
 * into the given bytes, so those bytes must outlive the image. ToStereo16 then copies the samples
 * into a new buffer in the one layout the sinks take.
 */
#include "audio/wave_image.h"

#include <algorithm>
#include <cstring>

namespace lumiread {

namespace {

constexpr uint16_t kPcmTag = 1;
constexpr size_t kFormatSize = 16;  // the PCM fields of "fmt "; anything after them is ignored

// Little-endian reads; each needs 2 or 4 readable bytes at p.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

bool IsId(const uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

WaveError CheckFormat(std::span<const uint8_t> fmt, WaveFormat& format) {
  // fmt holds at least kFormatSize bytes, which the caller has checked.
  if (Get16(&fmt[0]) != kPcmTag) return WaveError::kNotPcm;
  const int channels = Get16(&fmt[2]);
  const uint32_t rate = Get32(&fmt[4]);
  const int block_align = Get16(&fmt[12]);
  const int bits = Get16(&fmt[14]);
  // The block size says how the frames are laid out; one that disagrees leaves
  // the data ambiguous, so it is refused rather than guessed at.
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || block_align != channels * bits / 8 ||
      rate < kMinWaveRate || rate > kMaxWaveRate) {
    return WaveError::kBadFormat;
  }
  format = {channels, bits, static_cast<int>(rate)};
  return WaveError::kNone;
}

}  // namespace

WaveError ParseWaveImage(std::span<const uint8_t> bytes, WaveImage& image) {
  if (bytes.size() < 12 || !IsId(&bytes[0], "RIFF") || !IsId(&bytes[8], "WAVE")) return WaveError::kNotWave;
  // Streaming recorders leave the RIFF size 0 or all ones: then the image's end counts.
  const uint64_t riff_size = Get32(&bytes[4]);
  // A RIFF size of 100 in a 200-byte image ends the chunks at byte 108; a size reaching past the
  // image is cut to the image.
  const uint64_t end = riff_size == 0 || riff_size == UINT32_MAX
                           ? bytes.size()
                           : std::min<uint64_t>(8 + riff_size, bytes.size());
  std::span<const uint8_t> fmt;
  std::span<const uint8_t> data;
  bool have_data = false;
  // A chunk is read only while its whole 8-byte header lies before the end; 64-bit positions keep
  // a size near 4 GiB from wrapping around.
  for (uint64_t pos = 12; end >= pos + 8;) {
    const uint8_t* header = &bytes[pos];
    const uint64_t size = Get32(header + 4);
    const uint64_t body = pos + 8;
    const std::span<const uint8_t> content = bytes.subspan(body, std::min(size, end - body));
    if (fmt.empty() && IsId(header, "fmt ")) {
      // A first "fmt " chunk that is too short ends parsing at once; no later one is looked for.
      if (content.size() < kFormatSize) return WaveError::kNoFormat;
      fmt = content;
    } else if (!have_data && IsId(header, "data")) {
      data = content;
      // have_data, not the span, marks the chunk as found, because an empty "data" chunk still
      // counts as present.
      have_data = true;
    }
    // A declared size that reaches past the end moves pos past it too, which ends the loop.
    pos = body + size + (size & 1);
  }
  if (fmt.empty()) return WaveError::kNoFormat;
  WaveFormat format;
  if (const WaveError error = CheckFormat(fmt, format); error != WaveError::kNone) return error;
  if (!have_data) return WaveError::kNoData;
  const size_t frame_size = static_cast<size_t>(format.channels * format.bits_per_sample / 8);
  image.format = format;
  // 10 bytes of stereo 16-bit data keep 8, which is two whole frames.
  image.samples = data.first(data.size() - data.size() % frame_size);
  return WaveError::kNone;
}

std::vector<uint8_t> ToStereo16(const WaveImage& image) {
  const int channels = image.format.channels;
  const int sample_size = image.format.bits_per_sample / 8;
  const size_t samples = image.samples.size() / static_cast<size_t>(sample_size);
  // Each input frame becomes 4 bytes, whatever its own size.
  std::vector<uint8_t> out(samples / static_cast<size_t>(channels) * 4);
  uint8_t* o = out.data();
  const uint8_t* in = image.samples.data();
  for (size_t i = 0; i < samples; ++i) {
    uint16_t value;
    if (sample_size == 1) {
      // 0x80, the 8-bit midpoint, becomes 0; 0xFF becomes 0x7F00 and 0x00 becomes 0x8000.
      value = static_cast<uint16_t>((in[i] ^ 0x80) << 8);  // unsigned 8-bit to signed 16-bit
    } else {
      value = Get16(in + 2 * i);
    }
    const int copies = 3 - channels;  // mono: the sample goes to both channels
    for (int c = 0; c < copies; ++c) {
      *o++ = static_cast<uint8_t>(value);
      *o++ = static_cast<uint8_t>(value >> 8);
    }
  }
  return out;
}

}  // namespace lumiread

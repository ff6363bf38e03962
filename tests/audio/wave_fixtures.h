// Wave images assembled chunk by chunk, for the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumiread::testing {

using WaveBytes = std::vector<uint8_t>;

struct WaveChunk {
  std::string id;  // four characters
  WaveBytes body;
  // The size written in the header; the body's own size when negative.
  int64_t declared_size = -1;
};

inline void PutLe(WaveBytes& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The body of a "fmt " chunk; block_align is worked out when negative.
inline WaveBytes FormatBody(int tag, int channels, int rate, int bits, int block_align = -1) {
  if (block_align < 0) block_align = channels * bits / 8;
  WaveBytes b;
  PutLe(b, static_cast<uint64_t>(tag), 2);
  PutLe(b, static_cast<uint64_t>(channels), 2);
  PutLe(b, static_cast<uint64_t>(rate), 4);
  PutLe(b, static_cast<uint64_t>(rate) * static_cast<uint64_t>(block_align), 4);
  PutLe(b, static_cast<uint64_t>(block_align), 2);
  PutLe(b, static_cast<uint64_t>(bits), 2);
  return b;
}

// "RIFF" size "WAVE" and the chunks, each odd-sized one followed by a pad byte.
inline WaveBytes RiffImage(const std::vector<WaveChunk>& chunks) {
  WaveBytes body = {'W', 'A', 'V', 'E'};
  for (const WaveChunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    PutLe(body, c.declared_size < 0 ? c.body.size() : static_cast<uint64_t>(c.declared_size), 4);
    body.insert(body.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2) body.push_back(0);
  }
  WaveBytes image = {'R', 'I', 'F', 'F'};
  PutLe(image, body.size(), 4);
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// A plain PCM image: "fmt " then "data".
inline WaveBytes PcmImage(int channels, int bits, int rate, const WaveBytes& samples) {
  return RiffImage({{"fmt ", FormatBody(1, channels, rate, bits)}, {"data", samples}});
}

// count bytes of a repeating ramp: every sample value shows up, in a known order.
inline WaveBytes Ramp(size_t count, uint8_t step = 37) {
  WaveBytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(i * step);
  return b;
}

}  // namespace lumiread::testing

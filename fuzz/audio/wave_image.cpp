// Fuzzes the wave image parser and the conversion of what it accepts, as the
// page-sound player does before it plays.
#include "audio/wave_image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  WaveImage image;
  if (ParseWaveImage({data, size}, image) != WaveError::kNone) return 0;
  // The samples lie inside the input and hold whole frames.
  const size_t frame = static_cast<size_t>(image.format.channels * image.format.bits_per_sample / 8);
  if (image.samples.data() < data || image.samples.data() + image.samples.size() > data + size ||
      image.samples.size() % frame != 0) {
    __builtin_trap();
  }
  if (ToStereo16(image).size() != image.samples.size() / frame * 4) __builtin_trap();
  return 0;
}

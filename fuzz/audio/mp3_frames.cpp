// Fuzzes the MP3 frame reader and hands every frame it finds to the decoder,
// as the player thread does.
#include <cstddef>
#include <cstdint>

#include "audio/byte_source.h"
#include "audio/frame_reader.h"
#include "audio/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  MemorySource source({data, size});
  FrameReader reader(source);
  Mp3Decoder decoder;
  if (!decoder.Open()) return 0;
  decoder.SetGain(0.5);
  static uint8_t frame[kMaxFrameLength];
  static uint8_t pcm[16384];
  while (std::optional<FrameHeader> header = reader.ReadFrame(frame)) {
    if (header->frame_length > kMaxFrameLength) __builtin_trap();
    decoder.Feed(frame, header->frame_length);
    for (;;) {
      size_t produced = 0;
      const Mp3Decoder::Result result = decoder.Read(pcm, sizeof pcm, produced);
      if (result != Mp3Decoder::Result::kData && result != Mp3Decoder::Result::kNewRate) break;
    }
  }
  return 0;
}

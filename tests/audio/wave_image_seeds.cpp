// wave_image-seeds DIR: writes the seed corpus of the wave_image fuzz target,
// small wave images of each layout the parser meets.
#include <cstdio>
#include <fstream>
#include <string>

#include "wave_fixtures.h"

int main(int argc, char** argv) {
  using namespace lumiread::testing;
  // Exactly one argument is needed: the folder to write the seeds into.
  if (argc != 2) {
    std::fprintf(stderr, "usage: wave_image-seeds DIR\n");
    return 1;
  }
  WaveBytes streaming = RiffImage({{"fmt ", FormatBody(1, 2, 22050, 16)}, {"data", Ramp(64), 0xFFFFFFFF}});
  streaming[4] = streaming[5] = streaming[6] = streaming[7] = 0;
  const struct {
    const char* name;
    WaveBytes image;
  } seeds[] = {
      {"u8-mono.wav", PcmImage(1, 8, 11025, Ramp(40))},
      {"s16-stereo.wav", PcmImage(2, 16, 44100, Ramp(64, 101))},
      {"list-odd-chunk.wav",
       RiffImage(
           {{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fmt ", FormatBody(1, 1, 8000, 16)}, {"data", Ramp(33)}})},
      {"data-first.wav", RiffImage({{"data", Ramp(20)}, {"fmt ", FormatBody(1, 2, 8000, 8)}})},
      {"streaming.wav", streaming},
      {"adpcm.wav", RiffImage({{"fmt ", FormatBody(2, 1, 8000, 4, 256)}, {"data", Ramp(16)}})},
      {"extensible.wav", RiffImage({{"fmt ", FormatBody(0xFFFE, 2, 48000, 16)}, {"data", Ramp(16)}})},
  };
  // Each seed is written into DIR under its name, overwriting any file already there.
  for (const auto& seed : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.image.data()),
              static_cast<std::streamsize>(seed.image.size()));
    // A failed open or write leaves the stream failed, so both end the program with status 1.
    if (!out) {
      std::fprintf(stderr, "wave_image-seeds: cannot write %s\n", seed.name);
      return 1;
    }
  }
  return 0;
}

// mp3_frames-seeds DIR: writes the seed corpus of the mp3_frames fuzz target,
// small MP3 files made with lame from generated tones.
#include <cstdio>
#include <string>

#include "mp3_fixtures.h"

int main(int argc, char** argv) {
  using namespace lumiread;
  if (argc != 2) {
    std::fprintf(stderr, "usage: mp3_frames-seeds DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  struct Seed {
    const char* name;
    int rate, channels, kbps;
    const char* args;
  };
  // One seed per MPEG version and per feature; the last field holds extra lame arguments, such as
  // an ID3v2 title, -p or --freeformat.
  const Seed seeds[] = {
      {"mpeg1-stereo.mp3", 44100, 2, 64, ""},
      {"mpeg2-mono.mp3", 22050, 1, 32, "--id3v2-only --tt Seed"},
      {"mpeg25-mono.mp3", 8000, 1, 8, ""},
      {"mpeg1-layer3-crc.mp3", 32000, 2, 48, "-p"},
      {"mpeg1-free-format.mp3", 44100, 2, 200, "--freeformat"},
  };
  for (const Seed& s : seeds) {
    // Each seed holds 0.3 s of tone, and lame's temporary files go in DIR itself. The first
    // failure ends the run with status 1, and seeds already written stay in place.
    Bytes mp3 = EncodeMp3(MakeTone(s.rate, s.channels, 0.3), s.rate, s.channels, s.kbps, s.args, dir);
    if (mp3.empty()) {
      std::fprintf(stderr, "mp3_frames-seeds: lame failed for %s\n", s.name);
      return 1;
    }
    WriteFile(dir + "/" + s.name, mp3);
    // Only the 22050 Hz seed also gets RIFF-wrapped copies, one plain and one with a LIST chunk
    // naming software.
    if (s.rate == 22050) {
      WriteFile(dir + "/riff-" + s.name, WrapInRiff(mp3, s.rate, s.channels));
      WriteFile(dir + "/riff-list-" + s.name, WrapInRiff(mp3, s.rate, s.channels, "Lavf58.76.100"));
    }
    if (s.rate == 44100) {
      // Damaged copies: garbage between frames, and the file cut short.
      Bytes damaged = mp3;
      // 333 bytes of 0x5A go in at the middle of the 44100 Hz file, and the cut copy keeps only
      // its first third.
      damaged.insert(damaged.begin() + static_cast<long>(damaged.size() / 2), 333, 0x5A);
      WriteFile(dir + "/garbage-" + std::string(s.name), damaged);
      WriteFile(dir + "/cut-" + std::string(s.name),
                Bytes(mp3.begin(), mp3.begin() + static_cast<long>(mp3.size() / 3)));
    }
  }
  return 0;
}

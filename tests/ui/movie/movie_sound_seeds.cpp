// movie_sound-seeds DIR: writes the seed corpus of the movie_sound fuzz target: a movie with a
// button and frame actions, plain and compressed, and one whose clip streams a sound.
#include <cstdio>
#include <fstream>
#include <string>

#include "swf-writer/swf_writer.h"

int main(int argc, char** argv) {
  using namespace lumiread;
  if (argc != 2) {
    std::fprintf(stderr, "usage: movie_sound-seeds DIR\n");
    return 1;
  }
  SwfWriter writer(100, 80);
  writer.SetBackground({10, 20, 30});
  writer.PlaceButton({200, 0, 0}, 5, 5, 20, 20, SwfActions().GetUrl("fscmd:next"));
  writer.DoAction(SwfActions().LoadVariables("data.txt").Stop());
  writer.ShowFrame();
  const std::string silent = writer.Finish();
  // A clip of one frame that starts a sound stream (SoundStreamHead, then its end tag).
  writer.Tag(39, std::string("\x01\x00\x01\x00\x84\x04\x02\x02\x01\x00\x00\x00", 12));
  writer.ShowFrame();
  const std::string sounding = writer.Finish();
  const struct {
    const char* name;
    std::string bytes;
  } seeds[] = {{"silent", silent}, {"silent-compressed", CompressMovie(silent)}, {"clip-sound", sounding}};
  for (const auto& seed : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
    out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    if (!out) return 1;
  }
  return 0;
}

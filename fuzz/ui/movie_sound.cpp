// Whether arbitrary bytes may make a sound, and their background colour, read as a movie's file:
// never a crash, and a plain movie gets the same answers as the same movie compressed.
#include "ui/movie/movie_sound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "swf-writer/swf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const bool plain = lumiread::MayMakeSound(file);
  const std::optional<uint32_t> background = lumiread::MovieBackground(file);
  if (size < 8 || file.substr(0, 3) != "FWS") return 0;
  // A plain movie's header length is not read; a compressed one is inflated to it.
  std::string movie(file);
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  const std::string compressed = lumiread::CompressMovie(movie);
  if (compressed.empty() || lumiread::MayMakeSound(compressed) != plain) std::abort();
  // The background is looked for in the first 64 KiB only.
  if (size <= 65536 && lumiread::MovieBackground(compressed) != background) std::abort();
  return 0;
}

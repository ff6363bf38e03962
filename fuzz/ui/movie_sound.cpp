// Whether arbitrary bytes may make a sound, read as a movie's file: never a crash, and a
// plain movie gets the same answer as the same movie compressed.
#include "ui/model/movie_sound.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const bool plain = lumiread::MayMakeSound(file);
  if (size < 8 || file.substr(0, 3) != "FWS") return 0;
  // The same movie compressed, its header giving its true length.
  uLongf compressed_size = compressBound(static_cast<uLong>(size - 8));
  std::string compressed(compressed_size, '\0');
  if (compress(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size, data + 8,
               static_cast<uLong>(size - 8)) != Z_OK) {
    std::abort();
  }
  compressed.resize(compressed_size);
  std::string movie = "CWS";
  movie += file[3];
  for (int shift = 0; shift < 32; shift += 8) movie += static_cast<char>((size >> shift) & 0xff);
  if (lumiread::MayMakeSound(movie + compressed) != plain) std::abort();
  return 0;
}

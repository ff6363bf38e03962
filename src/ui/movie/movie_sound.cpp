#include "ui/movie/movie_sound.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace lumiread {
namespace {

// Tags that define, start or stream a sound, and those that carry ActionScript 3.
bool SoundTag(unsigned code) {
  switch (code) {
    case 14:  // DefineSound
    case 15:  // StartSound
    case 17:  // DefineButtonSound
    case 18:  // SoundStreamHead
    case 19:  // SoundStreamBlock
    case 45:  // SoundStreamHead2
    case 89:  // StartSound2
    case 72:  // DoABC (early form)
    case 82:  // DoABC
      return true;
    default:
      return false;
  }
}

constexpr unsigned kEndTag = 0;
constexpr unsigned kDefineSprite = 39;
// A movie larger than this once inflated is not read through: it may sound.
constexpr size_t kLargestMovie = 64u << 20;

uint32_t LoadU16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
uint32_t LoadU32(std::string_view bytes, size_t at) {
  return LoadU16(bytes, at) | LoadU16(bytes, at + 2) << 16;
}

// Whether a list of tags is silent: none of them may sound, clips' tags included, and the list
// is whole. A clip's list ends at its end tag; the movie's may also end with the bytes.
bool TagsSilent(std::string_view tags, bool in_clip) {
  size_t position = 0;
  while (position < tags.size()) {
    if (tags.size() - position < 2) return false;
    const uint32_t header = LoadU16(tags, position);
    position += 2;
    const unsigned code = header >> 6;
    size_t length = header & 0x3f;
    if (length == 0x3f) {
      if (tags.size() - position < 4) return false;
      length = LoadU32(tags, position);
      position += 4;
    }
    if (length > tags.size() - position) return false;
    if (code == kEndTag) return true;
    if (SoundTag(code)) return false;
    // A clip's own tags follow its id and frame count; clips do not nest.
    if (code == kDefineSprite &&
        (in_clip || length < 4 || !TagsSilent(tags.substr(position + 4, length - 4), true))) {
      return false;
    }
    position += length;
  }
  return !in_clip;
}

// The movie's bytes after its 8-byte header, inflated up to the length its header gives; false
// when they cannot be. A movie cut short is read as far as it goes, as the player plays it.
bool Inflate(std::string_view compressed, size_t expected, std::string& out) {
  if (expected > kLargestMovie || compressed.size() > kLargestMovie) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  // In steps, so that a header claiming much more than the bytes hold costs nothing.
  constexpr size_t kStep = 64 << 10;
  while (status == Z_OK && out.size() < expected) {
    const size_t start = out.size();
    out.resize(std::min(expected, start + kStep));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    stream.avail_out = static_cast<uInt>(out.size() - start);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
  }
  inflateEnd(&stream);
  return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
}

bool MovieMaySound(std::string_view file) {
  const size_t length = LoadU32(file, 4);
  std::string inflated;
  std::string_view body = file.substr(8);
  if (file[0] == 'C') {
    if (length < 8 || !Inflate(body, length - 8, inflated)) return true;
    body = inflated;
  }
  // The stage's rectangle: five bits give the width of its four fields. Then the frame rate
  // and the frame count.
  if (body.empty()) return true;
  const unsigned bits = static_cast<unsigned char>(body[0]) >> 3;
  const size_t skip = (5 + 4 * bits + 7) / 8 + 4;
  if (body.size() < skip) return true;
  return !TagsSilent(body.substr(skip), false);
}

bool StartsWith(std::string_view file, std::string_view prefix) {
  return file.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool MayMakeSound(std::string_view file) {
  if (file.size() >= 8 && (StartsWith(file, "FWS") || StartsWith(file, "CWS"))) return MovieMaySound(file);
  if (StartsWith(file, "ZWS")) return true;
  if (StartsWith(file, "\x89PNG") || StartsWith(file, "\xFF\xD8\xFF") || StartsWith(file, "GIF8"))
    return false;
  // Text: no control character but tab, line ends and form feed in its first bytes.
  for (const char c : file.substr(0, 4096)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') return true;
  }
  // An MPEG audio frame starts with eleven set bits.
  if (file.size() >= 2 && static_cast<unsigned char>(file[0]) == 0xFF &&
      (static_cast<unsigned char>(file[1]) & 0xE0) == 0xE0) {
    return true;
  }
  return StartsWith(file, "ID3") || StartsWith(file, "FLV") || StartsWith(file, "RIFF");
}

}  // namespace lumiread

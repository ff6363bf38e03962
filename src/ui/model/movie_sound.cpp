#include "ui/model/movie_sound.h"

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

class TagReader {
 public:
  explicit TagReader(std::string_view bytes) : bytes_(bytes) {}

  // Reads the tags from the reader's position to their end tag (or the end of the bytes, for
  // the movie's own list); false when one of them may sound or the list is damaged.
  bool Silent(int depth) {
    while (position_ < bytes_.size()) {
      if (bytes_.size() - position_ < 2) return false;
      const unsigned header = U16();
      const unsigned code = header >> 6;
      size_t length = header & 0x3f;
      if (length == 0x3f) {
        if (bytes_.size() - position_ < 4) return false;
        length = U32();
      }
      if (length > bytes_.size() - position_) return false;
      if (code == kEndTag) {
        position_ += length;
        return true;
      }
      if (SoundTag(code)) return false;
      if (code == kDefineSprite) {
        // A clip's own tags follow its id and frame count; clips do not nest.
        if (length < 4 || depth > 0) return false;
        TagReader clip(bytes_.substr(position_ + 4, length - 4));
        if (!clip.Silent(depth + 1)) return false;
      }
      position_ += length;
    }
    // The movie's list may end without its end tag; a clip's may not.
    return depth == 0;
  }

 private:
  unsigned U16() {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    position_ += 2;
    return p[0] | (p[1] << 8);
  }
  size_t U32() {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    position_ += 4;
    return size_t(p[0]) | (size_t(p[1]) << 8) | (size_t(p[2]) << 16) | (size_t(p[3]) << 24);
  }

  std::string_view bytes_;
  size_t position_ = 0;
};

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
  const auto* header = reinterpret_cast<const unsigned char*>(file.data());
  const size_t length =
      size_t(header[4]) | (size_t(header[5]) << 8) | (size_t(header[6]) << 16) | (size_t(header[7]) << 24);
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
  TagReader tags(body.substr(skip));
  return !tags.Silent(0);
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

#include "ui/movie/swf_tags.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace lumiread {
namespace {

// A movie larger than this once inflated is not read.
constexpr size_t kLargestMovie = 64u << 20;

uint32_t LoadU16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
uint32_t LoadU32(std::string_view bytes, size_t at) {
  return LoadU16(bytes, at) | LoadU16(bytes, at + 2) << 16;
}

// The movie's bytes after its 8-byte header, inflated up to expected bytes; false when they
// cannot be. A movie cut short is read as far as it goes, as the player plays it.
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

}  // namespace

std::optional<SwfTag> NextSwfTag(std::string_view tags, size_t& position, bool& cut) {
  if (position >= tags.size()) return std::nullopt;
  cut = true;
  if (tags.size() - position < 2) return std::nullopt;
  const uint32_t header = LoadU16(tags, position);
  size_t at = position + 2;
  size_t length = header & 0x3f;
  if (length == 0x3f) {
    if (tags.size() - at < 4) return std::nullopt;
    length = LoadU32(tags, at);
    at += 4;
  }
  if (length > tags.size() - at) return std::nullopt;
  cut = false;
  position = at + length;
  return SwfTag{header >> 6, tags.substr(at, length)};
}

std::optional<std::string_view> SwfMovieTags(std::string_view file, size_t limit, std::string& storage) {
  if (file.size() < 8 || (file.substr(0, 3) != "FWS" && file.substr(0, 3) != "CWS")) return std::nullopt;
  std::string_view body = file.substr(8);
  if (file[0] == 'C') {
    const size_t length = LoadU32(file, 4);
    if (length < 8 || !Inflate(body, std::min(length - 8, limit), storage)) return std::nullopt;
    body = storage;
  }
  // The stage's rectangle: five bits give the width of its four fields. Then the frame rate
  // and the frame count.
  if (body.empty()) return std::nullopt;
  const unsigned bits = static_cast<unsigned char>(body[0]) >> 3;
  const size_t skip = (5 + 4 * bits + 7) / 8 + 4;
  if (body.size() < skip) return std::nullopt;
  return body.substr(skip);
}

}  // namespace lumiread

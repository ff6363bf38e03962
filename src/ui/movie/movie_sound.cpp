#include "ui/movie/movie_sound.h"

#include <cstdint>
#include <optional>
#include <string>

#include "ui/movie/swf_tags.h"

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

// Whether a list of tags is silent: none of them may sound, clips' tags included, and the list
// is whole. A clip's list ends at its end tag; the movie's may also end with the bytes.
bool TagsSilent(std::string_view tags, bool in_clip) {
  size_t position = 0;
  bool cut = false;
  while (const std::optional<SwfTag> tag = NextSwfTag(tags, position, cut)) {
    if (tag->code == kEndTag) return true;
    if (SoundTag(tag->code)) return false;
    // A clip's own tags follow its id and frame count; clips do not nest.
    if (tag->code == kDefineSprite &&
        (in_clip || tag->body.size() < 4 || !TagsSilent(tag->body.substr(4), true))) {
      return false;
    }
  }
  return !cut && !in_clip;
}

bool MovieMaySound(std::string_view file) {
  std::string inflated;
  const std::optional<std::string_view> tags = SwfMovieTags(file, SIZE_MAX, inflated);
  return !tags || !TagsSilent(*tags, false);
}

bool StartsWith(std::string_view file, std::string_view prefix) {
  return file.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<uint32_t> MovieBackground(std::string_view file) {
  // The background is set among the first tags; a compressed movie is inflated only that far.
  constexpr size_t kLookBytes = 64 << 10;
  constexpr unsigned kShowFrame = 1;
  constexpr unsigned kSetBackgroundColor = 9;
  std::string inflated;
  const std::optional<std::string_view> tags = SwfMovieTags(file, kLookBytes, inflated);
  if (!tags) return std::nullopt;
  size_t position = 0;
  bool cut = false;
  while (const std::optional<SwfTag> tag = NextSwfTag(*tags, position, cut)) {
    if (tag->code == kShowFrame || tag->code == kEndTag) break;
    if (tag->code == kSetBackgroundColor && tag->body.size() >= 3) {
      const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(tag->body[i]));
      };
      return byte(0) << 16 | byte(1) << 8 | byte(2);
    }
  }
  return std::nullopt;
}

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

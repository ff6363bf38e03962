// The tags of a SWF movie, as the movie windows look into a movie before it plays (whether it can
// make a sound, its background): plain or zlib-compressed, read only as far as asked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

struct SwfTag {
  unsigned code = 0;
  std::string_view body;
};

// The tag at position in a list of tags, position moved past it; nullopt at the list's end, or
// (cut set) when what is left is no whole tag.
std::optional<SwfTag> NextSwfTag(std::string_view tags, size_t& position, bool& cut);

// The movie's top-level tags: what follows its header, stage rectangle, frame rate and frame
// count, a compressed movie inflated (into storage) up to limit bytes or the length its header
// gives. nullopt for a file that is neither kind of movie, or that cannot be read that far.
std::optional<std::string_view> SwfMovieTags(std::string_view file, size_t limit, std::string& storage);

}  // namespace lumiread

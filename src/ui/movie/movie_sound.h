#pragma once
// Whether a file a movie plays or loads can make a sound (a page whose movies cannot is looked
// at without waking the sound: ui/movie's player page), and the colour a movie's stage shows
// before its first frame is drawn.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumiread {

// False only for what is known to be silent: a movie (SWF, plain or zlib-compressed) none of
// whose tags, its clips' included, defines, starts or streams a sound or carries ActionScript 3
// (which can make sound of its own); a PNG, JPEG or GIF picture; text. Anything else, a
// damaged movie or one compressed otherwise included, may sound.
bool MayMakeSound(std::string_view file);

// The background colour a movie's stage shows (0xRRGGBB), set among the tags of its first frame;
// nullopt for a movie that sets none before it, or a file that is no movie.
std::optional<uint32_t> MovieBackground(std::string_view file);

}  // namespace lumiread

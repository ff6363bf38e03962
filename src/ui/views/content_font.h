// The font of the contents tree: the book names a face and a size factor relative to the
// tree's own font.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

struct ContentFont {
  std::optional<std::u16string> face;  // nullopt: keep the tree's face
  int pixel_height = 0;
  friend bool operator==(const ContentFont&, const ContentFont&) = default;
};

// A face that is not empty and not "system" (in any case) replaces the tree's face and
// the size factor counts in eighths of the tree's height; otherwise the face stays and
// the factor counts in elevenths. A factor of 0 keeps the height. A negative factor
// also keeps it (it would give a negative height), and the height is never below 1.
ContentFont DecideContentFont(int current_pixel_height, std::u16string_view face_name, int size_factor);

}  // namespace lumiread

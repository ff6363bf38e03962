// Plain sizes and rectangles in pixels, so that the window decisions need no toolkit.
#pragma once

namespace lumiread {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// x, y is the top-left corner; width and height may be 0 (a window that takes no room).
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace lumiread

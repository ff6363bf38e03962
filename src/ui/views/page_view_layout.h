// Where the page view puts its browser and its three movie windows: the page movie in
// the middle and, on pages with button movies, one button movie on each side.
#pragma once

#include "ui/geometry/geometry.h"

namespace lumiread {

// The page movie's width : height, from the page's "prop-x" and "prop-y".
struct MovieAspect {
  int prop_x = 4;
  int prop_y = 3;
};

struct PageViewLayout {
  Rect browser;
  Rect main;
  Rect left_button;
  Rect right_button;
  friend bool operator==(const PageViewLayout&, const PageViewLayout&) = default;
};

// The layout for a client area. The browser fills it, scroll_bar_width wider without
// "vscroll" so that its vertical bar lies outside. Without buttons the page movie fills
// it and the buttons get no width. With buttons the page movie keeps the aspect at full
// height, but leaves each button at least a fifteenth of the height, and the buttons
// share the rest. An aspect with a part of 0 or below gives the default 4 : 3.
PageViewLayout LayoutPageView(Size client, bool buttons, MovieAspect aspect, bool vscroll,
                              int scroll_bar_width);

}  // namespace lumiread

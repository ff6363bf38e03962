/*
 * Splits a client area between the browser and the three movie windows. Example with buttons and 4
 * : 3 at 1001×600: margin 40, the page movie wants 800 and gets it, the left button 100, the right
 * button 101, which takes the odd pixel.
 */
#include "ui/views/page_view_layout.h"

#include <algorithm>
#include <cstdint>

namespace lumiread {

PageViewLayout LayoutPageView(Size client, bool buttons, MovieAspect aspect, bool vscroll,
                              int scroll_bar_width) {
  const int width = std::max(client.width, 0);
  const int height = std::max(client.height, 0);
  PageViewLayout layout;
  layout.browser = {0, 0, vscroll ? width : width + std::max(scroll_bar_width, 0), height};
  if (!buttons) {
    layout.main = {0, 0, width, height};
    layout.left_button = {0, 0, 0, height};
    layout.right_button = {0, 0, 0, height};
    return layout;
  }
  if (aspect.prop_x <= 0 || aspect.prop_y <= 0) aspect = MovieAspect{};
  const int margin = height / 15;
  // 64 bits keep prop_x × height from overflowing.
  const int64_t fitting = int64_t{aspect.prop_x} * height / aspect.prop_y;
  // A window narrower than the two margins leaves the page movie no width, never less.
  const int main = static_cast<int>(std::clamp<int64_t>(fitting, 0, std::max(width - 2 * margin, 0)));
  const int left = (width - main) / 2;
  const int right = width - left - main;
  layout.left_button = {0, 0, left, height};
  layout.main = {left, 0, main, height};
  layout.right_button = {left + main, 0, right, height};
  return layout;
}

}  // namespace lumiread

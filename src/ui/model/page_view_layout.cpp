/*
 * Splits a client area into a page-movie column between two side button strips, or gives the page
 * the whole area when there are no buttons; the browser rectangle also takes the scroll bar's
 * width when vscroll is false.
 */
#include "ui/model/page_view_layout.h"

#include <algorithm>
#include <cstdint>

namespace lumiread {

PageViewLayout LayoutPageView(Size client, bool buttons, MovieAspect aspect, bool vscroll,
                              int scrollBarWidth) {
  const int width = std::max(client.width, 0);
  const int height = std::max(client.height, 0);
  PageViewLayout layout;
  layout.browser = {0, 0, vscroll ? width : width + std::max(scrollBarWidth, 0), height};
  if (!buttons) {
    layout.main = {0, 0, width, height};
    layout.leftButton = {0, 0, 0, height};
    layout.rightButton = {0, 0, 0, height};
    return layout;
  }
  // A zero or negative proportion would divide by zero or give a negative width, so MovieAspect's
  // defaults are used instead.
  if (aspect.propX <= 0 || aspect.propY <= 0) aspect = MovieAspect{};
  const int margin = height / 15;
  // This is the movie's width at full height. For example, propX 4, propY 3 and height 600 give a
  // fitting of 800 and a margin of 40, so a 1000-wide window gets main 800, left 100 and right
  // 100.
  const int64_t fitting = int64_t{aspect.propX} * height / aspect.propY;
  // A window narrower than the two margins leaves the page movie no width, never less.
  const int main = static_cast<int>(std::clamp<int64_t>(fitting, 0, std::max(width - 2 * margin, 0)));
  const int left = (width - main) / 2;
  // Right takes the odd pixel when width minus main is odd, so the three strips always add up to
  // width.
  const int right = width - left - main;
  layout.leftButton = {0, 0, left, height};
  layout.main = {left, 0, main, height};
  layout.rightButton = {left + main, 0, right, height};
  return layout;
}

}  // namespace lumiread

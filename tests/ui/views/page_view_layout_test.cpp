// The page view's decisions: where its windows go and the scroll-bar measurement.
#include "ui/views/page_view_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/geometry_printers.h"
#include "ui/views/scroll_bar_width.h"

namespace lumiread {
namespace {

// Height 600 at 4:3 gives the movie 800 of 1000, so each button gets 100. A ratio too wide leaves
// at least 40 per side, and an odd rest goes to the right (201 = 100 + 101). A zero or negative
// term falls back to 4:3, and a client narrower than the margins is split between the buttons
// alone.
TEST(PageViewLayoutTest, ButtonsShareWhatTheMovieLeaves) {
  struct Case {
    const char* name;
    Size client;
    MovieAspect aspect;
    int left, main, right;
  } cases[] = {
      {"4:3", {1000, 600}, {4, 3}, 100, 800, 100},
      {"wide ratio limited by the margins", {1000, 600}, {3, 1}, 40, 920, 40},
      {"odd rest goes right", {1001, 600}, {4, 3}, 100, 800, 101},
      {"prop-y 0 gives 4:3", {1000, 600}, {16, 0}, 100, 800, 100},
      {"negative prop-y gives 4:3", {1000, 600}, {4, -3}, 100, 800, 100},
      {"prop-x 0 gives 4:3", {1000, 600}, {0, 9}, 100, 800, 100},
      {"narrower than the margins", {50, 600}, {4, 3}, 25, 0, 25},
      {"huge ratio", {1000, 600}, {INT_MAX, 1}, 40, 920, 40},
      {"empty", {0, 0}, {4, 3}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The browser takes the whole client in every case, whatever the movie's share.
    const PageViewLayout layout = LayoutPageView(c.client, true, c.aspect, true, 26);
    const int h = c.client.height;
    EXPECT_EQ(layout.left_button, (Rect{0, 0, c.left, h})) << c.name;
    EXPECT_EQ(layout.main, (Rect{c.left, 0, c.main, h})) << c.name;
    EXPECT_EQ(layout.right_button, (Rect{c.left + c.main, 0, c.right, h})) << c.name;
    EXPECT_EQ(layout.browser, (Rect{0, 0, c.client.width, h})) << c.name;
  }
}

TEST(PageViewLayoutTest, WithoutButtonsTheMovieFillsTheView) {
  const PageViewLayout layout = LayoutPageView({1000, 600}, false, {3, 1}, false, 26);
  EXPECT_EQ(layout.main, (Rect{0, 0, 1000, 600}));
  EXPECT_EQ(layout.left_button.width, 0);
  EXPECT_EQ(layout.right_button.width, 0);
  // Without "vscroll" the browser's bar is pushed out of sight.
  EXPECT_EQ(layout.browser, (Rect{0, 0, 1026, 600}));
}

// In a 400-wide view a reading r gives a width of 396 − r, so 379 gives 17. Empty text, text that
// is not a number, and any reading outside 0 to 396 each count as a failure. The fifth failure
// ends the measurement with the 26-pixel default.
TEST(ScrollBarWidthTest, MeasuredFromTheProbePage) {
  struct Case {
    const char* name;
    std::vector<std::u16string> readings;
    bool done;
    int width;
  } cases[] = {
      {"at once", {u"379"}, true, 17},
      {"with unit and blanks", {u" 370px"}, true, 26},
      {"after empty readings", {u"", u"", u"383"}, true, 13},
      {"no bar", {u"396"}, true, 0},
      {"four failures", {u"", u"", u"", u""}, false, 26},
      {"five failures", {u"", u"", u"", u"", u""}, true, 26},
      {"not a number", {u"auto", u"", u"", u"", u""}, true, 26},
      {"wider than the view", {u"-10", u"", u"", u"", u""}, true, 26},
      {"negative width", {u"500", u"399"}, false, 26},
  };
  for (const Case& c : cases) {
    ScrollBarMeasurement measurement;
    bool done = false;
    for (const std::u16string& reading : c.readings) done = measurement.OnReading(reading, 400);
    EXPECT_EQ(done, c.done) << c.name;
    EXPECT_EQ(measurement.done(), c.done) << c.name;
    EXPECT_EQ(measurement.width(), c.width) << c.name;
  }
}

// Once the measurement is done, each later reading returns true and leaves the width alone.
TEST(ScrollBarWidthTest, LaterReadingsChangeNothing) {
  ScrollBarMeasurement measurement;
  EXPECT_TRUE(measurement.OnReading(u"379", 400));
  EXPECT_TRUE(measurement.OnReading(u"300", 400));
  EXPECT_EQ(measurement.width(), 17);
}

}  // namespace
}  // namespace lumiread

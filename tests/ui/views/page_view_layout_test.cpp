// The page view's decisions: where its windows go, the corner gesture and the scroll-bar
// measurement.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "geometry_printers.h"
#include "ui/model/corner_gesture.h"
#include "ui/model/page_view_layout.h"
#include "ui/model/scroll_bar_width.h"

namespace lumiread {
namespace {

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

TEST(CornerGestureTest, RegionsOfTheClientArea) {
  const Size client{800, 600};
  struct Case {
    int x, y;
    GestureRegion region;
  } cases[] = {
      {0, 0, GestureRegion::kTopLeft},       {199, 199, GestureRegion::kTopLeft},
      {200, 10, GestureRegion::kNone},       {10, 200, GestureRegion::kNone},
      {601, 0, GestureRegion::kTopRight},    {600, 10, GestureRegion::kNone},
      {799, 199, GestureRegion::kTopRight},  {790, 200, GestureRegion::kNone},
      {790, 201, GestureRegion::kRightSide}, {799, 599, GestureRegion::kRightSide},
      {400, 300, GestureRegion::kNone},      {-5, -5, GestureRegion::kTopLeft},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyGesturePoint(c.x, c.y, client), c.region) << c.x << "," << c.y;
}

struct Event {
  int x, y;
  int64_t seconds;
};
constexpr Event TL(int64_t t) { return {10, 10, t}; }
constexpr Event TR(int64_t t) { return {790, 10, t}; }
constexpr Event RS(int64_t t) { return {790, 500, t}; }
constexpr Event Middle(int64_t t) { return {400, 300, t}; }

// The indexes of the events that completed the gesture.
std::vector<int> Fired(const std::vector<Event>& events, int hold_seconds = 3) {
  CornerGesture gesture(hold_seconds);
  std::vector<int> fired;
  for (size_t i = 0; i < events.size(); ++i) {
    if (gesture.OnButton(events[i].x, events[i].y, {800, 600}, events[i].seconds)) {
      fired.push_back(static_cast<int>(i));
    }
  }
  return fired;
}

TEST(CornerGestureTest, FiresOnlyAfterThreeCompleteHoldsInOrder) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<int> fired;
  } cases[] = {
      {"complete", {TL(100), TL(103), TR(104), TR(107), RS(108), RS(111)}, {5}},
      {"long holds", {TL(100), TL(110), TR(200), TR(300), RS(301), RS(999)}, {5}},
      {"quick top-left", {TL(100), TL(101), TR(104), TR(107), RS(108), RS(111)}, {}},
      {"second hold short", {TL(100), TL(103), TR(104), TR(106), RS(108), RS(111)}, {}},
      {"last hold short", {TL(100), TL(103), TR(104), TR(107), RS(108), RS(110)}, {}},
      {"wrong order", {TR(100), TR(103), TL(104), TL(107), RS(108), RS(111)}, {}},
      {"interrupted by a click", {TL(100), TL(103), Middle(103), TR(104), TR(107), RS(108), RS(111)}, {}},
      {"released elsewhere", {TL(100), Middle(103), TR(104), TR(107), RS(108), RS(111)}, {}},
      {"starts over after an interruption",
       {TL(100), Middle(101), TL(102), TL(105), TR(106), TR(109), RS(110), RS(113)},
       {7}},
      {"twice",
       {TL(0), TL(3), TR(3), TR(6), RS(6), RS(9), TL(9), TL(12), TR(12), TR(15), RS(15), RS(18)},
       {5, 11}},
      {"clock went back", {TL(100), TL(90), TR(104), TR(107), RS(108), RS(111)}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fired(c.events), c.fired) << c.name;

  EXPECT_EQ(Fired({TL(5), TL(5), TR(5), TR(5), RS(5), RS(5)}, 0), std::vector<int>{5}) << "no hold time";
}

TEST(CornerGestureTest, StateShowsTheProgressAndEndsAtZero) {
  CornerGesture gesture;
  const std::vector<Event> events{TL(0), TL(3), TR(3), TR(6), RS(6)};
  for (size_t i = 0; i < events.size(); ++i) {
    gesture.OnButton(events[i].x, events[i].y, {800, 600}, events[i].seconds);
    EXPECT_EQ(gesture.state(), static_cast<int>(i) + 1);
  }
  EXPECT_TRUE(gesture.OnButton(790, 500, {800, 600}, 9));
  EXPECT_EQ(gesture.state(), 0);
}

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

TEST(ScrollBarWidthTest, LaterReadingsChangeNothing) {
  ScrollBarMeasurement measurement;
  EXPECT_TRUE(measurement.OnReading(u"379", 400));
  EXPECT_TRUE(measurement.OnReading(u"300", 400));
  EXPECT_EQ(measurement.width(), 17);
}

}  // namespace
}  // namespace lumiread

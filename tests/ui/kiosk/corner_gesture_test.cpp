// The hidden three-corner hold that reveals a kiosk's menu.
#include "ui/kiosk/corner_gesture.h"

#include <gtest/gtest.h>

#include "support/geometry_printers.h"

namespace lumiread {
namespace {

// On 800x600, top-left is x and y below 200, top-right is x above 600 with y below 200, and the
// right side is x above 600 with y above 200. So x=200, x=600 and y=200 fall outside every region,
// and negative points count as top-left.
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
// Points well inside each region and in the middle of the client, at the given second.
constexpr Event TL(int64_t t) { return {10, 10, t}; }
constexpr Event TR(int64_t t) { return {790, 10, t}; }
constexpr Event RS(int64_t t) { return {790, 500, t}; }
constexpr Event Middle(int64_t t) { return {400, 300, t}; }

// The indexes of the events that completed the gesture.
std::vector<int> Fired(const std::vector<Event>& events, int hold_seconds = 3) {
  CornerGesture gesture(hold_seconds);
  std::vector<int> fired;
  for (size_t i = 0; i < events.size(); ++i) {
    // Every event uses the same 800x600 client as the region test.
    if (gesture.OnButton(events[i].x, events[i].y, {800, 600}, events[i].seconds)) {
      fired.push_back(static_cast<int>(i));
    }
  }
  return fired;
}

// Each region needs two events in it at least hold_seconds apart, in the order top-left,
// top-right, right side. For example, "second hold short" holds top-right from 104 to 106, only 2
// of 3 seconds, so nothing fires. After firing, the gesture can start again, as "twice" fires at 5
// and 11.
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

  // With a hold time of zero, six events at the same second still fire, so equal times count as a
  // full hold.
  EXPECT_EQ(Fired({TL(5), TL(5), TR(5), TR(5), RS(5), RS(5)}, 0), std::vector<int>{5}) << "no hold time";
}

TEST(CornerGestureTest, StateShowsTheProgressAndEndsAtZero) {
  CornerGesture gesture;
  const std::vector<Event> events{TL(0), TL(3), TR(3), TR(6), RS(6)};
  for (size_t i = 0; i < events.size(); ++i) {
    gesture.OnButton(events[i].x, events[i].y, {800, 600}, events[i].seconds);
    // state() counts the events taken so far, 1 through 5 here, and falls back to 0 on the event
    // that fires.
    EXPECT_EQ(gesture.state(), static_cast<int>(i) + 1);
  }
  EXPECT_TRUE(gesture.OnButton(790, 500, {800, 600}, 9));
  EXPECT_EQ(gesture.state(), 0);
}

}  // namespace
}  // namespace lumiread

// The hidden gesture that shows or hides a hidden menu: hold the top-left corner of the
// page, then the top-right corner, then the lower right side, each for the book's
// "hidden-seconds". Fed with every left-button press and release of the page view.
#pragma once

#include <cstdint>

#include "ui/geometry/geometry.h"

namespace lumiread {

enum class GestureRegion {
  kNone = 0,
  kTopLeft = 1,    // left quarter, upper third
  kTopRight = 2,   // right quarter, upper third
  kRightSide = 3,  // right quarter, below the upper third
};

GestureRegion ClassifyGesturePoint(int x, int y, Size client);

class CornerGesture {
 public:
  explicit CornerGesture(int hold_seconds = 3) : hold_seconds_(hold_seconds) {}

  void SetHoldSeconds(int hold_seconds) { hold_seconds_ = hold_seconds; }

  // A left-button press or release at (x, y) in a client area of the given size, at
  // now_seconds (whole seconds of a clock that does not go back). True when this event
  // completes the gesture; the gesture then starts over. Any event that does not continue
  // the gesture also starts it over.
  bool OnButton(int x, int y, Size client, int64_t now_seconds);

  // 0 idle; 1, 3, 5 holding the first, second, third region; 2, 4 a hold completed.
  int state() const { return state_; }

 private:
  int hold_seconds_;
  int state_ = 0;
  int64_t step_time_ = 0;
};

}  // namespace lumiread

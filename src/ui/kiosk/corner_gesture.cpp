/*
 * Sorts each press or release into a page region and steps a six-state machine through the three
 * held regions in order. Any event in the wrong region, or a hold that is too short, sends the
 * machine back to state 0.
 */
#include "ui/kiosk/corner_gesture.h"

namespace lumiread {

GestureRegion ClassifyGesturePoint(int x, int y, Size client) {
  // The width is widened to 64 bits so that 3 * width cannot overflow an int. For example, a width
  // of 800 gives 200 and 600.
  const int64_t quarter = client.width / 4;
  const int64_t three_quarters = int64_t{3} * client.width / 4;
  const int third = client.height / 3;
  if (x < quarter && y < third) return GestureRegion::kTopLeft;
  if (x > three_quarters && y < third) return GestureRegion::kTopRight;
  if (x > three_quarters && y > third) return GestureRegion::kRightSide;
  return GestureRegion::kNone;
}

bool CornerGesture::OnButton(int x, int y, Size client, int64_t now_seconds) {
  const GestureRegion region = ClassifyGesturePoint(x, y, client);
  // Even states start a hold in their region; odd ones complete it once the hold time has passed.
  static constexpr GestureRegion kRegionOfState[] = {GestureRegion::kTopLeft,   GestureRegion::kTopLeft,
                                                     GestureRegion::kTopRight,  GestureRegion::kTopRight,
                                                     GestureRegion::kRightSide, GestureRegion::kRightSide};
  if (region != kRegionOfState[state_]) {
    state_ = 0;
    return false;
  }
  if (state_ % 2 == 0) {
    step_time_ = now_seconds;
    ++state_;
    return false;
  }
  // An event sooner than hold_seconds_ after the one that started the hold restarts the gesture.
  // For example, with 3 seconds, a press at 10 followed by a release at 12 fails.
  if (now_seconds - step_time_ < hold_seconds_) {
    state_ = 0;
    return false;
  }
  if (++state_ < 6) return false;
  state_ = 0;
  return true;
}

}  // namespace lumiread

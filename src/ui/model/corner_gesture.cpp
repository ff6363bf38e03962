/*
 * Recognizes six presses: two top-left, two top-right, two on the right side, each second press at
 * least holdSeconds_ after the first. A wrong region or an early press resets, and that press
 * itself does not count.
 */
#include "ui/model/corner_gesture.h"

namespace lumiread {

GestureRegion ClassifyGesturePoint(int x, int y, Size client) {
  // With width 800 and height 600 the limits are 200, 600 and 200; points exactly on a limit give
  // kNone.
  const int64_t quarter = client.width / 4;
  const int64_t threeQuarters = int64_t{3} * client.width / 4;
  const int third = client.height / 3;
  if (x < quarter && y < third) return GestureRegion::kTopLeft;
  if (x > threeQuarters && y < third) return GestureRegion::kTopRight;
  if (x > threeQuarters && y > third) return GestureRegion::kRightSide;
  return GestureRegion::kNone;
}

bool CornerGesture::OnButton(int x, int y, Size client, int64_t nowSeconds) {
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
    stepTime_ = nowSeconds;
    ++state_;
    return false;
  }
  if (nowSeconds - stepTime_ < holdSeconds_) {
    state_ = 0;
    return false;
  }
  if (++state_ < 6) return false;
  state_ = 0;
  return true;
}

}  // namespace lumiread

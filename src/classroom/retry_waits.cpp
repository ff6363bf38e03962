#include "classroom/retry_waits.h"

#include <algorithm>

namespace lumiread {

RetryWaits::RetryWaits(RetryPolicy policy, uint64_t seed)
    : policy_(policy), middle_(policy.first), state_(seed | 1) {}

std::chrono::milliseconds RetryWaits::Next() {
  // xorshift64: no more is needed to spread machines apart.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  const int64_t middle = middle_.count();
  const int64_t spread = middle / 2;  // from three quarters to five quarters of the middle
  const int64_t wait = middle - spread / 2 +
                       (spread > 0 ? static_cast<int64_t>(state_ % static_cast<uint64_t>(spread + 1)) : 0);
  middle_ = std::min(middle_ * 2, policy_.longest);
  return std::chrono::milliseconds(std::max<int64_t>(wait, 1));
}

void RetryWaits::Reset() { middle_ = policy_.first; }

}  // namespace lumiread

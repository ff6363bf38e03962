// The growing waits between attempts to reach a class server that is away, refuses or fails:
// each wait twice the last up to a longest one, each drawn a quarter either side of its middle so
// that the machines of a class do not all come back at the same moment.
#pragma once

#include <chrono>
#include <cstdint>

namespace lumiread {

struct RetryPolicy {
  std::chrono::milliseconds first{1000};
  std::chrono::milliseconds longest{std::chrono::minutes(5)};
};

class RetryWaits {
 public:
  explicit RetryWaits(RetryPolicy policy, uint64_t seed);

  // The wait before the next attempt; each call doubles the middle, up to the longest.
  std::chrono::milliseconds Next();
  // After a success: the next failure waits the first wait again.
  void Reset();

 private:
  RetryPolicy policy_;
  std::chrono::milliseconds middle_;
  uint64_t state_;
};

}  // namespace lumiread

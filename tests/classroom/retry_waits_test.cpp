/*
 * Tests RetryWaits, which draws each wait between retries from a first wait, a longest wait and a
 * seed.
 */
#include "classroom/retry_waits.h"

#include <gtest/gtest.h>

namespace lumiread {
namespace {

using std::chrono::milliseconds;

TEST(RetryWaitsTest, EachWaitDoublesWithinAQuarterUpToTheLongest) {
  // From 1000 ms the middle doubles to 2000 and 4000, then stays at 8000; each draw lies within a
  // quarter of it, so the first is 750 to 1250 ms.
  RetryWaits waits({milliseconds(1000), milliseconds(8000)}, 12345);
  const int64_t middles[] = {1000, 2000, 4000, 8000, 8000, 8000};
  for (int64_t middle : middles) {
    const int64_t wait = waits.Next().count();
    EXPECT_GE(wait, middle * 3 / 4);
    EXPECT_LE(wait, middle * 5 / 4);
  }
  waits.Reset();
  // Reset starts again at the first middle.
  EXPECT_LE(waits.Next().count(), 1250);
}

TEST(RetryWaitsTest, MachinesDrawDifferentWaits) {
  RetryWaits a({milliseconds(1000), milliseconds(60000)}, 1);
  RetryWaits b({milliseconds(1000), milliseconds(60000)}, 2);
  int differ = 0;
  for (int i = 0; i < 6; ++i) differ += a.Next() != b.Next();
  EXPECT_GE(differ, 4);
}

}  // namespace
}  // namespace lumiread

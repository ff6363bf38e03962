/*
 * Computes the timers started at creation, the start delay in milliseconds and what one poll tick
 * does.
 */
#include "ui/model/frame_timers.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace lumiread {

std::vector<TimerStart> CreationTimers(bool wine, bool screenUpdate) {
  std::vector<TimerStart> timers;
  const auto start = [&timers](FrameTimer id) { timers.push_back({id, PeriodOf(id)}); };
  start(FrameTimer::kStartup);
  start(FrameTimer::kAnswerPoll);
  if (wine) start(FrameTimer::kFocusWatch);
  if (screenUpdate) start(FrameTimer::kScreenUpdate);
  return timers;
}

int StartDelayMs(int commandLineDelay, int bookStartDelay) {
  const int tenths = commandLineDelay >= 0 ? commandLineDelay : bookStartDelay;
  // Converts tenths to milliseconds in 64 bits, clamped: command line -1 and book 15 give 1500 ms;
  // a book value of -3 gives 0.
  return static_cast<int>(std::clamp<int64_t>(int64_t{tenths} * 100, 0, INT_MAX));
}

std::optional<TimerStart> StartDelay::Arm(int commandLineDelay, int bookStartDelay) {
  // Only the first call returns a timer.
  if (started_) return std::nullopt;
  started_ = true;
  return TimerStart{FrameTimer::kStartDelay, StartDelayMs(commandLineDelay, bookStartDelay)};
}

PollTick DecidePollTick(bool htmlViewVisible, bool autoAdvance, bool audioPlaying, bool helpWindowKnown,
                        bool helpWindowExists) {
  // The next track starts only with auto-advance on and nothing playing; the help window is
  // forgotten only when it was known and is gone.
  return {htmlViewVisible, autoAdvance && !audioPlaying, helpWindowKnown && !helpWindowExists};
}

}  // namespace lumiread

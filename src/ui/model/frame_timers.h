// The main window's timers: their ids and periods, which start at creation, the start
// delay that shows the window after the first page, the deferred selection that makes
// quick clicks in a tree count once, and what the 200 ms poll does on each tick.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace lumiread {

enum class FrameTimer : int {
  kStartup = 1,            // 2000 ms once after creation; does nothing else
  kDeferredSelection = 2,  // 100 ms once after a tree selection: apply the last one
  kAnswerPoll = 3,         // 200 ms from creation: answers, next track, help window
  kScreenUpdate = 4,       // 100 ms from creation with "screen-update": repair a blank page
  kStartDelay = 7,         // the start delay, once: show the window
  kFocusWatch = 8,         // 500 ms from creation with "wine": focus out of the HTML view
  kRelayout = 9,           // 0 ms once after the contents width was applied: lay out again
};

struct FrameTimerEntry {
  FrameTimer id;
  int periodMs;  // -1: the start delay decides
  bool singleShot;
};

inline constexpr FrameTimerEntry kFrameTimers[] = {
    {FrameTimer::kStartup, 2000, true},    {FrameTimer::kDeferredSelection, 100, true},
    {FrameTimer::kAnswerPoll, 200, false}, {FrameTimer::kScreenUpdate, 100, false},
    {FrameTimer::kStartDelay, -1, true},   {FrameTimer::kFocusWatch, 500, false},
    {FrameTimer::kRelayout, 0, true},
};

// The fixed period of a timer (-1 for the start delay).
constexpr int PeriodOf(FrameTimer id) {
  for (const FrameTimerEntry& timerEntry : kFrameTimers) {
    if (timerEntry.id == id) return timerEntry.periodMs;
  }
  return -1;
}

struct TimerStart {
  FrameTimer id;
  int periodMs;
  friend bool operator==(const TimerStart&, const TimerStart&) = default;
};

// The timers started when the window is created: 1 and 3 always, 8 with the "wine"
// option, 4 with BookInfo "screen-update".
std::vector<TimerStart> CreationTimers(bool wine, bool screenUpdate);

// The start delay in milliseconds: the command-line "delay" when it is 0 or more, else
// the book's "start-delay", both in tenths of a second. A negative book value gives 0.
int StartDelayMs(int commandLineDelay, int bookStartDelay);

// Armed once per run, by the first completed navigation, movie page or empty page.
class StartDelay {
 public:
  // The timer to start the first time, nullopt afterwards.
  std::optional<TimerStart> Arm(int commandLineDelay, int bookStartDelay);
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

enum class SelectionTarget { kContents = 0, kStatistics = 1 };

// A tree selection waits for timer 2, which each new selection restarts, so that only the
// last of quick selections takes effect.
template <typename Item>
class DeferredSelection {
 public:
  struct Pending {
    SelectionTarget target;
    Item item;
  };

  // Remembers the selection; the caller (re)starts the returned timer.
  TimerStart Select(SelectionTarget target, Item item) {
    pending_ = Pending{target, item};
    return {FrameTimer::kDeferredSelection, PeriodOf(FrameTimer::kDeferredSelection)};
  }
  // Timer 2 fired (and stops): the selection to apply, once.
  std::optional<Pending> Take() { return std::exchange(pending_, std::nullopt); }

 private:
  std::optional<Pending> pending_;
};

// One tick of timer 3.
struct PollTick {
  bool readAnswer = false;        // read the HTML page's stored answer text
  bool nextTrack = false;         // start the next audio file and remember it in "audio-file"
  bool forgetHelpWindow = false;  // the help window was closed
  friend bool operator==(const PollTick&, const PollTick&) = default;
};
PollTick DecidePollTick(bool htmlViewVisible, bool autoAdvance, bool audioPlaying, bool helpWindowKnown,
                        bool helpWindowExists);

}  // namespace lumiread

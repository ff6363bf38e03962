// The log of answer texts reported by exercise pages during one run, kept for the parents' statistics.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace lumiread {

enum class AnswerType : int32_t { kNone = 0, kWrong = 1, kRight = 2, kControlWork = 3 };

// What the stored answer text says about itself, by its keywords; a text with several keywords
// takes the last of wrong, right, control work.
AnswerType ClassifyAnswer(const std::string& text);

struct AnswerEntry {
  std::time_t time = 0;      // arrival, seconds since the epoch (shown in local time)
  std::u16string page_path;  // title path of the page the text came from
  std::string text;          // the stored answer text as 8-bit (windows-1251) text
  AnswerType type = AnswerType::kNone;
};

// Entries sort by page number first, then by arrival.
struct AnswerKey {
  int32_t page = 0;
  uint32_t arrival = 0;
  auto operator<=>(const AnswerKey&) const = default;
};

using AnswerClock = std::function<std::time_t()>;
// Told of every entry the log records, with the page number it was recorded under.
using AnswerRecorded = std::function<void(int32_t page, const AnswerEntry& entry)>;

class AnswerLog {
 public:
  // The clock is injectable so that tests get fixed times; the default is the system clock.
  explicit AnswerLog(AnswerClock clock = DefaultClock());

  // Adds an entry for the page with the given number in the table of contents. The caller decides
  // whether a text is new (a repeated text is not recorded again).
  void RecordAnswer(int32_t page, const std::u16string& page_path, const std::string& text);
  // Adds an entry that arrived at the given time: a log rebuilt from the answer history.
  void RecordAnswerAt(std::time_t time, int32_t page, const std::u16string& page_path,
                      const std::string& text);
  // Every entry recorded from now on is also handed to recorded (the answer history keeps them).
  void SetRecordedHandler(AnswerRecorded recorded) { recorded_ = std::move(recorded); }

  std::time_t StartTime() const { return start_; }
  std::time_t LastChangeTime() const { return last_change_; }
  // Node-based map: entry addresses stay valid while the log lives, so views may keep them.
  const std::map<AnswerKey, AnswerEntry>& entries() const { return entries_; }

  static AnswerClock DefaultClock();

 private:
  AnswerClock clock_;
  AnswerRecorded recorded_;
  std::time_t start_;
  std::time_t last_change_;
  uint32_t arrivals_ = 0;
  std::map<AnswerKey, AnswerEntry> entries_;
};

}  // namespace lumiread

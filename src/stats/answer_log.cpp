/*
 * Turns answer texts into entries of one run's log: each is stamped by the injected clock,
 * classified by keyword, stored under its page and arrival count, and passed on to the recorded
 * handler when one is set.
 */
#include "stats/answer_log.h"

#include <utility>

namespace lumiread {

AnswerType ClassifyAnswer(const std::string& text) {
  AnswerType type = AnswerType::kNone;
  // Later checks overwrite earlier ones, so a text holding both Type=wrong and Type=right ends as
  // kRight.
  if (text.find("Type=wrong") != std::string::npos) type = AnswerType::kWrong;
  if (text.find("Type=right") != std::string::npos) type = AnswerType::kRight;
  if (text.find("Type=kontrol") != std::string::npos) type = AnswerType::kControlWork;
  return type;
}

AnswerClock AnswerLog::DefaultClock() {
  return [] { return std::time(nullptr); };
}

AnswerLog::AnswerLog(AnswerClock clock) : clock_(std::move(clock)), start_(clock_()), last_change_(start_) {}

void AnswerLog::RecordAnswer(int32_t page, const std::u16string& page_path, const std::string& text) {
  RecordAnswerAt(clock_(), page, page_path, text);
}

void AnswerLog::RecordAnswerAt(std::time_t time, int32_t page, const std::u16string& page_path,
                               const std::string& text) {
  ++arrivals_;
  const AnswerEntry& entry = entries_[AnswerKey{page, arrivals_}] =
      AnswerEntry{time, page_path, text, ClassifyAnswer(text)};
  last_change_ = time;
  if (recorded_) recorded_(page, entry);
}

}  // namespace lumiread

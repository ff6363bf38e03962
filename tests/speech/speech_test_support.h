// What the speaker tests share: a listener that keeps every event, and a sink that records
// what the speaker does with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/null_sink.h"
#include "speech/speaker.h"

namespace lumiread::speech_test {

using Clock = std::chrono::steady_clock;

struct HeardEvent {
  SpeechEvent event;
  Clock::time_point when;
};

class EventLog {
 public:
  SpeechListener Listener() {
    return [this](const SpeechEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back({event, Clock::now()});
      changed_.notify_all();
    };
  }
  std::vector<HeardEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<SpeechEvent> Of(SpeechEvent::Kind kind) {
    std::vector<SpeechEvent> out;
    for (const HeardEvent& e : events()) {
      if (e.event.kind == kind) out.push_back(e.event);
    }
    return out;
  }
  // Waits until the log holds count events of the kind; false after the timeout.
  bool WaitFor(SpeechEvent::Kind kind, size_t count,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      size_t n = 0;
      for (const HeardEvent& e : events_) n += e.event.kind == kind ? 1 : 0;
      return n >= count;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HeardEvent> events_;
};

// A sink without a device, paced as a device would be, that remembers when the speaker cut the
// sound off and can be made to fail.
class RecordingSink : public AudioSink {
 public:
  struct Record {
    int opens = 0;
    int writes = 0;
    std::vector<Clock::time_point> drops;
    Clock::time_point first_write{};
  };
  explicit RecordingSink(NullSink::Pacing pacing = NullSink::Pacing::kRealTime, int fail_at_write = -1,
                         bool fail_open = false)
      : inner_(pacing), fail_at_write_(fail_at_write), fail_open_(fail_open) {}

  bool Open(int rate) override {
    std::lock_guard lock(mutex_);
    ++record_.opens;
    return !fail_open_ && inner_.Open(rate);
  }
  bool Write(std::span<const uint8_t> block) override {
    std::lock_guard lock(mutex_);
    if (record_.writes == 0) record_.first_write = Clock::now();
    if (record_.writes++ == fail_at_write_) return false;
    return inner_.Write(block);
  }
  int QueuedBlocks() override {
    std::lock_guard lock(mutex_);
    return inner_.QueuedBlocks();
  }
  void Drop() override {
    std::lock_guard lock(mutex_);
    record_.drops.push_back(Clock::now());
    inner_.Drop();
  }
  void Close() override {}

  Record record() {
    std::lock_guard lock(mutex_);
    return record_;
  }

 private:
  std::mutex mutex_;
  NullSink inner_;
  int fail_at_write_;
  bool fail_open_;
  Record record_;
};

}  // namespace lumiread::speech_test

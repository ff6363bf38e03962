#include "speech/speaker.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "audio/player_params.h"
#include "audio/wave_image.h"
#include "speech/spoken_text.h"
#include "speech/synthesizer.h"

namespace lumiread {
namespace {

using Clock = std::chrono::steady_clock;

// How often the speech thread looks at the sound device while it waits: the word events are
// at most this late, and a request waits no longer (it also wakes the thread at once).
constexpr std::chrono::milliseconds kPollStep{10};
// The sink counts what it holds in blocks of this many sample frames.
constexpr int64_t kSinkBlockFrames = kBlockSize / kBytesPerSampleFrame;

// Where the device is in the sound given to it: the sink tells only how many blocks it still
// holds, so between those bounds the clock since playing (re)started says where it is.
class PlayPosition {
 public:
  explicit PlayPosition(int rate) : rate_(rate) {}

  int64_t written() const { return written_; }

  void Wrote(int64_t frames, int queued_before) {
    if (queued_before == 0 && !playing_) {
      playing_ = true;
      start_frame_ = written_;
      start_time_ = Clock::now();
    }
    written_ += frames;
  }

  // Everything given so far was cut off or has been played.
  void Emptied() { playing_ = false; }

  int64_t Played(int queued) {
    if (queued <= 0) {
      playing_ = false;
      return written_;
    }
    const int64_t low = std::max<int64_t>(0, written_ - queued * kSinkBlockFrames);
    const int64_t high = std::max<int64_t>(low, written_ - (queued - 1) * kSinkBlockFrames);
    if (!playing_) return low;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_time_);
    return std::clamp(start_frame_ + elapsed.count() * rate_ / 1'000'000, low, high);
  }

 private:
  int rate_;
  int64_t written_ = 0;
  bool playing_ = false;
  int64_t start_frame_ = 0;
  Clock::time_point start_time_;
};

}  // namespace

// One text being spoken, on the speech thread: its sentences made one after another into the
// sink, its events held until their sound plays.
class Speaker::Reading : public SynthesisOutput {
 public:
  Reading(Speaker& speaker, const Job& job)
      : speaker_(speaker), sink_(*speaker.sink_), job_(job), position_(speaker.sample_rate_) {}

  // Speaks the job through; the error it ended with (kNone also when it was stopped).
  SpeechError Run() {
    if (!sink_.Open(speaker_.sample_rate_)) return SpeechError::kNoDevice;
    size_t index = 0;
    TextRange sentence = FindSentence(job_.text, 0);
    for (;;) {
      bool finished = false;
      if (!sentence.empty()) {
        if (index == starts_.size()) starts_.push_back(sentence.offset);
        if (SpeakSentence(sentence, index)) {
          sentence = FindSentence(job_.text, sentence.end());
          ++index;
          continue;
        }
      } else {
        finished = PlayOut();
      }
      if (failure_ != SpeechError::kNone) break;
      if (finished) {
        sink_.Close();
        return SpeechError::kNone;
      }
      const std::optional<int> skip = speaker_.TakeRequest();
      // Cut off: a dropped device is opened again before it takes more sound.
      sink_.Drop();
      sink_.Close();
      waiting_.clear();
      position_.Emptied();
      if (!skip) return SpeechError::kNone;
      if (!sink_.Open(speaker_.sample_rate_)) return SpeechError::kNoDevice;
      index = static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(heard_) + *skip));
      heard_ = index;
      sentence = SentenceAt(index);
    }
    sink_.Drop();
    sink_.Close();
    return failure_;
  }

  int64_t written() const { return position_.written(); }

  // Called from inside the synthesizer, which is C: nothing may throw through it.
  bool Piece(std::span<const int16_t> samples, std::span<const SynthesisWord> words) override {
    try {
      return Play(samples, words);
    } catch (const std::bad_alloc&) {
      failure_ = SpeechError::kNoMemory;
      return false;
    }
  }

 private:
  struct Waiting {
    SpeechEvent event;
    size_t sentence = 0;  // the sentence's number, for sentence events
  };

  bool Play(std::span<const int16_t> samples, std::span<const SynthesisWord> words) {
    for (const SynthesisWord& word : words) {
      const TextRange range = MapSynthesisWord(text_, word.position, word.length);
      // The synthesizer also reports pauses at punctuation as words without characters.
      if (range.empty()) continue;
      waiting_.push_back({{SpeechEvent::Kind::kWord, job_.id, sentence_.offset + range.offset, range.length,
                           sentence_start_ + word.sample},
                          0});
    }
    const WaveImage image{{1, 16, speaker_.sample_rate_},
                          {reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()}};
    const std::vector<uint8_t> stereo = ToStereo16(image);
    const std::span<const uint8_t> sound(stereo);
    for (size_t at = 0; at < sound.size();) {
      const int queued = sink_.QueuedBlocks();
      if (queued >= kQueueLimit) {
        if (!Wait()) return false;
        continue;
      }
      const size_t length = std::min(kBlockSize, sound.size() - at);
      if (!sink_.Write(sound.subspan(at, length))) {
        failure_ = SpeechError::kNoDevice;
        return false;
      }
      position_.Wrote(static_cast<int64_t>(length / kBytesPerSampleFrame), queued);
      at += length;
    }
    EmitPlayed();
    return !speaker_.interrupted_;
  }

  // The index-th sentence of the text (empty past the last one).
  TextRange SentenceAt(size_t index) {
    while (starts_.size() <= index) {
      const size_t from = starts_.empty() ? 0 : FindSentence(job_.text, starts_.back()).end();
      const TextRange next = FindSentence(job_.text, from);
      if (next.empty()) return next;
      starts_.push_back(next.offset);
    }
    return FindSentence(job_.text, starts_[index]);
  }

  // False when a request or a failing device stopped it.
  bool SpeakSentence(TextRange sentence, size_t index) {
    sentence_ = sentence;
    sentence_start_ = position_.written();
    text_ = PrepareSynthesisText(std::u16string_view(job_.text).substr(sentence.offset, sentence.length));
    waiting_.push_back(
        {{SpeechEvent::Kind::kSentence, job_.id, sentence.offset, sentence.length, sentence_start_}, index});
    return speaker_.synthesizer_->Speak(text_, *this) && failure_ == SpeechError::kNone;
  }

  // Waits until all the sound has played; false when a request came first.
  bool PlayOut() {
    for (;;) {
      EmitPlayed();
      if (waiting_.empty() && sink_.QueuedBlocks() == 0) return true;
      if (!Wait()) return false;
    }
  }

  bool Wait() {
    const bool undisturbed = speaker_.Pause();
    EmitPlayed();
    return undisturbed;
  }

  void EmitPlayed() {
    const int64_t played = position_.Played(sink_.QueuedBlocks());
    while (!waiting_.empty() && waiting_.front().event.sample <= played) {
      if (waiting_.front().event.kind == SpeechEvent::Kind::kSentence) heard_ = waiting_.front().sentence;
      speaker_.Emit(waiting_.front().event);
      waiting_.pop_front();
    }
  }

  Speaker& speaker_;
  AudioSink& sink_;
  const Job& job_;
  PlayPosition position_;
  std::vector<size_t> starts_;  // where each sentence found so far begins
  std::deque<Waiting> waiting_;
  size_t heard_ = 0;  // the sentence being played
  TextRange sentence_;
  int64_t sentence_start_ = 0;
  SynthesisText text_;
  SpeechError failure_ = SpeechError::kNone;
};

std::unique_ptr<Speaker> Speaker::Create(std::unique_ptr<AudioSink> sink, SpeechListener listener,
                                         SpeechError* error, const std::string& data_path) {
  std::unique_ptr<Synthesizer> synthesizer = Synthesizer::Create(data_path, error);
  if (!synthesizer) return nullptr;
  std::unique_ptr<Speaker> speaker(new Speaker(std::move(sink), std::move(listener), std::move(synthesizer)));
  try {
    speaker->thread_ = std::thread(&Speaker::Run, speaker.get());
  } catch (const std::system_error&) {
    if (error != nullptr) *error = SpeechError::kNoMemory;
    return nullptr;
  }
  return speaker;
}

Speaker::Speaker(std::unique_ptr<AudioSink> sink, SpeechListener listener,
                 std::unique_ptr<Synthesizer> synthesizer)
    : sink_(std::move(sink)),
      listener_(std::move(listener)),
      synthesizer_(std::move(synthesizer)),
      sample_rate_(synthesizer_->sample_rate()) {}

Speaker::~Speaker() {
  active_ = 0;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    interrupted_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t Speaker::Speak(std::u16string_view text, const SpeechSettings& settings) {
  Job job{0, std::u16string(SpokenPart(text)), settings};
  {
    std::lock_guard emit_lock(emit_mutex_);
    job.id = ++last_id_;
    active_ = job.id;
  }
  const uint64_t id = job.id;
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(job);
    interrupted_ = true;
  }
  wake_.notify_all();
  return id;
}

void Speaker::Stop() {
  {
    std::lock_guard emit_lock(emit_mutex_);
    active_ = 0;
  }
  {
    std::lock_guard lock(mutex_);
    pending_.reset();
    stop_ = true;
    interrupted_ = true;
  }
  wake_.notify_all();
}

void Speaker::NextSentence() { Skip(1); }

void Speaker::PreviousSentence() { Skip(-1); }

void Speaker::Skip(int sentences) {
  {
    std::lock_guard lock(mutex_);
    if (!busy_ || pending_ || stop_) return;
    skip_ += sentences;
    interrupted_ = true;
  }
  wake_.notify_all();
}

void Speaker::WaitUntilDone() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !busy_ && !pending_; });
}

void Speaker::Emit(const SpeechEvent& event) {
  std::lock_guard emit_lock(emit_mutex_);
  if (event.utterance != active_) return;
  if (event.kind == SpeechEvent::Kind::kEnd) active_ = 0;
  listener_(event);
}

bool Speaker::Pause() {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, kPollStep, [this] { return interrupted_.load(); });
}

std::optional<int> Speaker::TakeRequest() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
  if (quit_ || stop_ || pending_) return std::nullopt;
  return std::exchange(skip_, 0);
}

void Speaker::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || pending_; });
      if (quit_) break;
      job = std::move(*pending_);
      pending_.reset();
      stop_ = false;
      skip_ = 0;
      interrupted_ = false;
      busy_ = true;
    }
    SpeechError failure = SpeechError::kNone;
    int64_t samples = 0;
    try {
      if (synthesizer_->Configure(job.settings, &failure)) {
        Reading reading(*this, job);
        failure = reading.Run();
        samples = reading.written();
      }
    } catch (const std::bad_alloc&) {
      sink_->Drop();
      sink_->Close();
      failure = SpeechError::kNoMemory;
    }
    Emit({SpeechEvent::Kind::kEnd, job.id, 0, 0, samples, failure});
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace lumiread

// Reads texts aloud: the synthesizer on a thread of its own, its sound going out through an
// audio sink, and a listener told each sentence and word as its sound is played.
//
// A text is spoken sentence by sentence, each made while the one before plays, so that Stop,
// NextSentence and PreviousSentence cut the sound off within a few milliseconds however long
// the text is. The speaker owns the process's one synthesizer: a second speaker cannot be made
// while one lives. Destroying it stops the sound and ends its thread.
//
// Every call is made from one thread (the window's). The listener is called on the speech
// thread: it hands the event over to its own thread and calls nothing of the speaker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "audio/audio_sink.h"
#include "speech/speech_error.h"
#include "speech/speech_settings.h"

namespace lumiread {

class Synthesizer;

struct SpeechEvent {
  enum class Kind : uint8_t {
    kSentence,  // a sentence's sound begins
    kWord,      // a word's sound begins
    kEnd,       // the text has been spoken, or speech could not go on (error)
  };
  Kind kind = Kind::kWord;
  uint64_t utterance = 0;  // the number Speak returned
  // kSentence, kWord: the UTF-16 range in the text given to Speak (a number read as several
  // words reports its range for each of them).
  size_t offset = 0;
  size_t length = 0;
  // kSentence, kWord: where the sound begins, in sample frames of everything given to the sink
  // since Speak (sound cut off by a skip included); kEnd: all of it.
  int64_t sample = 0;
  SpeechError error = SpeechError::kNone;  // kEnd: why it ended early (kNoVoice, kNoDevice, kNoMemory)
};

using SpeechListener = std::function<void(const SpeechEvent&)>;

class Speaker {
 public:
  // Takes the process's synthesizer (see Synthesizer::Create for data_path) and starts the speech
  // thread. Null with *error: kNoData, kBusy while another speaker lives, or kNoMemory.
  static std::unique_ptr<Speaker> Create(std::unique_ptr<AudioSink> sink, SpeechListener listener,
                                         SpeechError* error = nullptr, const std::string& data_path = {});
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Stops what is being spoken and starts speaking the text (its first kMaxSpokenText units) in
  // the background. Returns the number its events carry.
  uint64_t Speak(std::u16string_view text, const SpeechSettings& settings);
  // Cuts the sound off. Once it returns, the listener hears nothing more of the text, not even
  // its end.
  void Stop();
  // Goes on at the start of the sentence after, or before, the one being heard (before the first
  // one: that one again; after the last one: the end). Nothing while nothing is spoken.
  void NextSentence();
  void PreviousSentence();

  // From Speak until its end event, Stop or the next Speak.
  bool Speaking() const { return active_ != 0; }
  // Returns once nothing is being spoken: for tools and tests, which speak to a file.
  void WaitUntilDone();
  // Sample frames a second of the sound.
  int sample_rate() const { return sample_rate_; }

 private:
  struct Job {
    uint64_t id = 0;
    std::u16string text;
    SpeechSettings settings;
  };
  class Reading;
  friend class Reading;

  Speaker(std::unique_ptr<AudioSink> sink, SpeechListener listener, std::unique_ptr<Synthesizer> synthesizer);
  void Run();
  void Skip(int sentences);
  void Emit(const SpeechEvent& event);
  // Waits a moment for a request; false when one (stop, skip, another text, the end) came.
  bool Pause();
  // The request that interrupted the job: the sentences to skip, or nothing when the job ends.
  std::optional<int> TakeRequest();

  std::unique_ptr<AudioSink> sink_;  // used on the speech thread only
  SpeechListener listener_;
  std::unique_ptr<Synthesizer> synthesizer_;  // used on the speech thread only
  int sample_rate_;

  std::mutex mutex_;  // guards the requests below
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<Job> pending_;
  bool quit_ = false;
  bool stop_ = false;
  int skip_ = 0;
  bool busy_ = false;
  std::atomic<bool> interrupted_{false};  // a request waits: checked while sound is made

  std::mutex emit_mutex_;  // held while the listener runs, so that Stop waits for it
  std::atomic<uint64_t> active_{0};
  uint64_t last_id_ = 0;

  std::thread thread_;
};

}  // namespace lumiread

// The speech synthesizer, espeak-ng in its synchronous mode. espeak-ng keeps its state in
// process-wide globals and cannot be started again once ended, so it is started once, on the
// first Create, and ended at exit; a Synthesizer is the lease of it, at most one at a time, and
// its owner uses it from one thread. It reads no markup: the text is never taken as SSML or as
// phoneme codes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "speech/speech_error.h"
#include "speech/speech_settings.h"
#include "speech/spoken_text.h"

namespace lumiread {

// A word as the synthesizer reports it, before its sound.
struct SynthesisWord {
  int position = 0;    // the first character's position in the sentence, counted from 1
  int length = 0;      // in characters
  int64_t sample = 0;  // where its sound begins, in samples from the sentence's start
};

// Takes a sentence's sound piece by piece as it is made.
class SynthesisOutput {
 public:
  virtual ~SynthesisOutput() = default;
  // The next piece's mono 16-bit samples, with the words the synthesizer announced with it
  // (their sound may begin in a later piece). False stops the sentence there.
  virtual bool Piece(std::span<const int16_t> samples, std::span<const SynthesisWord> words) = 0;
};

class Synthesizer {
 public:
  // The first call loads the synthesizer's data from data_path: an espeak-ng-data folder or the
  // folder holding one (empty or neither: espeak-ng's own choice, where the package installs
  // it); later calls use what it loaded. Null with *error
  // when the data cannot be read (kNoData) or another Synthesizer lives (kBusy). Sets the
  // C library's character-type locale back to what it was, since espeak-ng changes it.
  static std::unique_ptr<Synthesizer> Create(const std::string& data_path, SpeechError* error = nullptr);
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  // Samples a second of every sound it makes (mono).
  int sample_rate() const { return sample_rate_; }

  // Chooses the voice (kNoVoice when it is not installed), rate and pitch for what follows.
  bool Configure(const SpeechSettings& settings, SpeechError* error = nullptr);

  // Speaks one sentence into output, followed by a sentence's pause. False when output stopped it.
  bool Speak(const SynthesisText& sentence, SynthesisOutput& output);

 private:
  explicit Synthesizer(int sample_rate) : sample_rate_(sample_rate) {}

  int sample_rate_;
  bool has_voice_ = false;
  SpeechVoice voice_ = SpeechVoice::kRussian;
};

}  // namespace lumiread

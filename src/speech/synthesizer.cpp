#include "speech/synthesizer.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <string>
#include <vector>

namespace lumiread {
namespace {

// Sound comes back in pieces of this length: short enough that a stop cuts synthesis at once.
constexpr int kPieceMilliseconds = 50;

std::atomic<bool> synthesizer_exists{false};

// The sentence being spoken: espeak-ng calls back through a plain function.
struct CurrentSentence {
  SynthesisOutput* output = nullptr;
  std::vector<SynthesisWord> words;
  bool stopped = false;
};
CurrentSentence current;

int OnSound(short* samples, int count, espeak_EVENT* events) {
  current.words.clear();
  for (const espeak_EVENT* event = events; event != nullptr && event->type != espeakEVENT_LIST_TERMINATED;
       ++event) {
    if (event->type == espeakEVENT_WORD)
      current.words.push_back({event->text_position, event->length, event->sample});
  }
  const std::span<const int16_t> sound(samples,
                                       samples != nullptr ? static_cast<size_t>(std::max(count, 0)) : 0);
  if (current.stopped || (sound.empty() && current.words.empty())) return current.stopped ? 1 : 0;
  current.stopped = !current.output->Piece(sound, current.words);
  return current.stopped ? 1 : 0;
}

// Ends espeak-ng at exit, which also ends the thread it keeps for its asynchronous modes.
struct EspeakEnd {
  ~EspeakEnd() { espeak_ng_Terminate(); }
};

// Starts espeak-ng; its sample rate, 0 when its data cannot be read (then nothing was started,
// and it may be tried again), -1 when it started and has no sound.
int StartEspeak(const std::string& data_path) {
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved_locale = locale != nullptr ? locale : "C";
  espeak_ng_InitializePath(data_path.empty() ? nullptr : data_path.c_str());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  espeak_ng_ClearErrorContext(&context);
  std::setlocale(LC_CTYPE, saved_locale.c_str());
  if (status != ENS_OK) return 0;
  static EspeakEnd end;
  status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kPieceMilliseconds, nullptr);
  espeak_SetSynthCallback(OnSound);
  const int rate = espeak_ng_GetSampleRate();
  return status == ENS_OK && rate > 0 ? rate : -1;
}

}  // namespace

std::unique_ptr<Synthesizer> Synthesizer::Create(const std::string& data_path, SpeechError* error) {
  if (synthesizer_exists.exchange(true)) {
    if (error != nullptr) *error = SpeechError::kBusy;
    return nullptr;
  }
  static int rate = 0;
  if (rate == 0) rate = StartEspeak(data_path);
  if (rate <= 0) {
    synthesizer_exists = false;
    if (error != nullptr) *error = SpeechError::kNoData;
    return nullptr;
  }
  return std::unique_ptr<Synthesizer>(new Synthesizer(rate));
}

Synthesizer::~Synthesizer() { synthesizer_exists = false; }

bool Synthesizer::Configure(const SpeechSettings& settings, SpeechError* error) {
  if (!has_voice_ || voice_ != settings.voice) {
    if (espeak_ng_SetVoiceByName(SpeechVoiceName(settings.voice)) != ENS_OK) {
      has_voice_ = false;
      if (error != nullptr) *error = SpeechError::kNoVoice;
      return false;
    }
    has_voice_ = true;
    voice_ = settings.voice;
  }
  espeak_ng_SetParameter(espeakRATE, std::clamp(settings.rate, kMinSpeechRate, kMaxSpeechRate), 0);
  espeak_ng_SetParameter(espeakPITCH, std::clamp(settings.pitch, 0, 100), 0);
  return true;
}

bool Synthesizer::Speak(const SynthesisText& sentence, SynthesisOutput& output) {
  current.output = &output;
  current.stopped = false;
  // Plain wide characters: no SSML, no phoneme codes. The sentence pause is asked for, since
  // the speaker joins sentences into one sound.
  espeak_ng_Synthesize(sentence.chars.c_str(), (sentence.chars.size() + 1) * sizeof(wchar_t), 0,
                       POS_CHARACTER, 0, espeakCHARS_WCHAR | espeakENDPAUSE, nullptr, nullptr);
  current.output = nullptr;
  return !current.stopped;
}

}  // namespace lumiread

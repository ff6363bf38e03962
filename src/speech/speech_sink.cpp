/*
 * Chooses where speech sound goes from LUMIREAD_AUDIO: a null sink paced in real time, a WAV file
 * named apart from the others, or the ALSA device, else a paced null sink with kNoDevice reported.
 */
#include "speech/speech_sink.h"

#include <cstdlib>
#include <string>

#include "audio/alsa_sink.h"
#include "audio/null_sink.h"
#include "audio/wav_sink.h"

namespace lumiread {
namespace {

std::string SpeechWavPath(std::string path) {
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot that starts the file name marks no extension, so "-speech" goes at the end: "out/.log"
  // becomes "out/.log-speech", "a.b/c" becomes "a.b/c-speech".
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1))
    dot = path.size();
  return path.insert(dot, "-speech");
}

}  // namespace

std::unique_ptr<AudioSink> CreateSpeechSink(SpeechError* error) {
  const char* value = std::getenv("LUMIREAD_AUDIO");
  const std::string choice = value != nullptr ? value : "";
  if (choice == "null") return std::make_unique<NullSink>(NullSink::Pacing::kRealTime);
  if (choice.starts_with("wav:") && choice.size() > 4)
    return std::make_unique<WavSink>(SpeechWavPath(choice.substr(4)));
  if (AlsaSink::DeviceExists()) return CreateAudioSink(choice);
  if (error != nullptr) *error = SpeechError::kNoDevice;
  return std::make_unique<NullSink>(NullSink::Pacing::kRealTime);
}

}  // namespace lumiread

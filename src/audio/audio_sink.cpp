/*
 * Chooses the audio sink from a choice string or the LUMIREAD_AUDIO variable. ALSA is the default,
 * and the null sink takes over when no ALSA device opens.
 */
#include "audio/audio_sink.h"

#include <cstdio>
#include <cstdlib>

#include "audio/alsa_sink.h"
#include "audio/null_sink.h"
#include "audio/wav_sink.h"

namespace lumiread {

std::unique_ptr<AudioSink> CreateAudioSink(const std::string& choice) {
  if (choice == "null") return std::make_unique<NullSink>();
  // A bare "wav:" with no path falls through, prints the message and gets the default.
  if (choice.starts_with("wav:") && choice.size() > 4) return std::make_unique<WavSink>(choice.substr(4));
  if (!choice.empty() && choice != "alsa") {
    std::fprintf(stderr, "LUMIREAD_AUDIO=%s is not alsa, null or wav:PATH; using alsa\n", choice.c_str());
  }
  // The open-and-close probe makes a machine without sound get the null sink, so playback still
  // has somewhere to go.
  if (AlsaSink::DeviceExists()) return std::make_unique<AlsaSink>();
  return std::make_unique<NullSink>();
}

std::unique_ptr<AudioSink> CreateAudioSinkFromEnvironment() {
  const char* value = std::getenv("LUMIREAD_AUDIO");
  // An unset variable reads as empty, which gives the default without a message.
  return CreateAudioSink(value ? value : "");
}

}  // namespace lumiread

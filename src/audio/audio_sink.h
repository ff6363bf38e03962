// Where PCM goes: the sound device, nothing, or a WAV file. Always 16-bit
// little-endian interleaved stereo at the rate given to Open.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lumiread {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // False when there is no device or it cannot be opened at this rate.
  virtual bool Open(int rate) = 0;
  // Queues one block for playing; may wait while the device is full. False on failure.
  virtual bool Write(std::span<const uint8_t> block) = 0;
  // Blocks written and not yet fully played.
  virtual int QueuedBlocks() = 0;
  // Cuts queued sound off at once.
  virtual void Drop() = 0;
  // Closes the device; what is still queued plays out first unless dropped.
  virtual void Close() = 0;
};

// The sink named by LUMIREAD_AUDIO: "alsa" (the default), "null" or "wav:PATH".
// The ALSA sink falls back to the null sink when no sound device opens, and an
// unknown value gives the default with a message on stderr.
std::unique_ptr<AudioSink> CreateAudioSinkFromEnvironment();
// The same from a value of that form.
std::unique_ptr<AudioSink> CreateAudioSink(const std::string& choice);

}  // namespace lumiread

// The sound device: ALSA's default PCM device.
#pragma once

#include "audio/audio_sink.h"

struct _snd_pcm;

namespace lumiread {

class AlsaSink : public AudioSink {
 public:
  AlsaSink() = default;
  ~AlsaSink() override;

  // Whether the default device can be opened at all.
  static bool DeviceExists();

  bool Open(int rate) override;
  bool Write(std::span<const uint8_t> block) override;
  int QueuedBlocks() override;
  void Drop() override;
  void Close() override;

 private:
  _snd_pcm* pcm_ = nullptr;
  bool dropped_ = false;
};

}  // namespace lumiread

// A sink that writes exactly the PCM a device would be given into WAV files.
//
// A WAV file has one rate, so the sink writes one file per run of equal rates:
// reopening at the same rate (the next track, say) continues the file, while a
// new rate finishes it and starts the next one, named PATH, then PATH with "-2",
// "-3"... before the extension. Every block written is in the file: a stop that
// cuts a device's queue has nothing to cut here. Headers are correct after each
// Close, so the files can be read while the sink lives.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_sink.h"

namespace lumiread {

class WavSink : public AudioSink {
 public:
  explicit WavSink(std::string path) : path_(std::move(path)) {}
  ~WavSink() override;

  bool Open(int rate) override;
  bool Write(std::span<const uint8_t> block) override;
  int QueuedBlocks() override { return 0; }
  void Drop() override {}
  void Close() override;

  // The files written so far, in order.
  const std::vector<std::string>& files() const { return files_; }

 private:
  bool WriteHeader();
  void Finish();

  std::string path_;
  std::vector<std::string> files_;
  std::FILE* file_ = nullptr;
  int rate_ = 0;
  uint32_t data_size_ = 0;
};

}  // namespace lumiread

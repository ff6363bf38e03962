/*
 * Writes PCM blocks into WAV files. Open starts a file with a header whose sizes are still zero,
 * and Write appends data and counts its bytes. WriteHeader rewrites the 44-byte header with the
 * current counts at each Close and when a file is finished. Each new file is numbered by how many
 * files were written before it.
 */
#include "audio/wav_sink.h"

#include <cstdint>

#include "audio/player_params.h"

namespace lumiread {

namespace {

constexpr uint32_t kHeaderSize = 44;

// Little-endian, the byte order RIFF uses for its numbers.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// "out/music.wav" with 2 becomes "out/music-2.wav"; a dot that comes only before the last slash,
// as in "a.d/music", is no extension, giving "a.d/music-2".
std::string NumberedPath(const std::string& path, size_t number) {
  if (number == 1) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

}  // namespace

WavSink::~WavSink() { Finish(); }

bool WavSink::Open(int rate) {
  if (rate <= 0) return false;
  // At the same rate, while a file is open, that file goes on.
  if (file_ && rate == rate_) return true;
  Finish();
  const std::string path = NumberedPath(path_, files_.size() + 1);
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  files_.push_back(path);
  rate_ = rate;
  data_size_ = 0;
  return WriteHeader();
}

bool WavSink::WriteHeader() {
  uint8_t h[kHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                            ' ', 0,   0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                            0,   0,   0,   0,   0, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
  const auto rate = static_cast<uint32_t>(rate_);
  // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus the
  // data.
  Put32(h + 4, kHeaderSize - 8 + data_size_);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, kOutputChannels);
  Put32(h + 24, rate);
  // Bytes per second: 44100 * 4 = 176400.
  Put32(h + 28, rate * kBytesPerSampleFrame);
  Put16(h + 32, kBytesPerSampleFrame);
  Put16(h + 34, 16);
  Put32(h + 40, data_size_);
  // Seeking back to the end afterwards makes the next Write append instead of overwriting samples.
  return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, kHeaderSize, file_) == kHeaderSize &&
         std::fseek(file_, 0, SEEK_END) == 0;
}

bool WavSink::Write(std::span<const uint8_t> block) {
  // The RIFF sizes are 32-bit: a file never grows past what they can describe.
  if (!file_ || block.size() > UINT32_MAX - kHeaderSize - data_size_) return false;
  const size_t written = std::fwrite(block.data(), 1, block.size(), file_);
  // Only bytes that reached the file are counted, so after a short write the header still matches
  // the file.
  data_size_ += static_cast<uint32_t>(written);
  return written == block.size();
}

void WavSink::Close() {
  // The file stays open so that the next Open at the same rate continues it.
  if (file_ && WriteHeader()) std::fflush(file_);
}

void WavSink::Finish() {
  if (!file_) return;
  WriteHeader();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace lumiread

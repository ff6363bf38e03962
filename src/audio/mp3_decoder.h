// libmpg123 fed one frame at a time, giving 16-bit interleaved stereo PCM at the
// stream's own rate; mono streams come out on both channels.
#pragma once

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

namespace lumiread {

class Mp3Decoder {
 public:
  enum class Result {
    kData,      // output was written; ask again
    kNeedMore,  // all fed data is decoded
    kNewRate,   // the stream's rate changed (or is first known): see Rate()
    kError,     // the fed data could not be decoded; feeding may go on
  };

  Mp3Decoder() = default;
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // False when libmpg123 cannot make a decoder.
  bool Open();
  // The gain of all 32 subbands of both channels, applied before synthesis,
  // so the volume scales the sound as it is decoded.
  void SetGain(double factor);
  // Hands over one whole frame.
  bool Feed(const uint8_t* frame, size_t size);
  // Decodes fed data into out, at most capacity bytes; produced is what was written.
  Result Read(uint8_t* out, size_t capacity, size_t& produced);
  // The output rate after kNewRate.
  int Rate() const { return rate_; }

 private:
  bool Configure();

  mpg123_handle_struct* handle_ = nullptr;
  int rate_ = 0;
};

}  // namespace lumiread

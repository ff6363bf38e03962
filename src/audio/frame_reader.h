// Finds MPEG audio frames in a byte stream: skips a RIFF/WAVE wrapper and ID3v2
// tags at the start, and searches for the sync again after damaged data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "audio/byte_source.h"
#include "audio/frame_header.h"

namespace lumiread {

class FrameReader {
 public:
  // How far one search for a frame header goes before the stream counts as ended.
  static constexpr int kSearchLimit = 65536;

  explicit FrameReader(ByteSource& source);

  // Starts again at offset 0, with the rules for the start of a file.
  void Rewind();

  // Reads the next frame, header bytes included, into frame (kMaxFrameLength
  // bytes of room); a body cut short by the end of the file is completed with
  // zero bytes. Returns its header, or nullopt once the stream has ended.
  std::optional<FrameHeader> ReadFrame(uint8_t* frame);

 private:
  bool ReadWord(uint32_t& word);
  bool Fill();
  size_t ReadBytes(uint8_t* out, size_t count);
  void SkipBytes(uint64_t count);

  ByteSource& source_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool seen_header_ = false;  // the start-of-file rules apply only before it
  bool ended_ = false;
  std::optional<FrameHeader> last_;
};

}  // namespace lumiread

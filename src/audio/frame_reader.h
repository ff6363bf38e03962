// Finds MPEG audio frames in a byte stream: walks a RIFF/WAVE wrapper's chunks to its
// data and skips ID3v2 tags at the start, measures free-format frames by the distance
// to the next header, and searches for the sync again after damaged data.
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
  // The shortest free-format frame taken: a nearer header of the stream is chance data.
  static constexpr size_t kMinFreeFrame = 24;

  explicit FrameReader(ByteSource& source);

  // Starts again at offset 0, with the rules for the start of a file.
  void Rewind();

  // Reads the next frame, header bytes included, into frame (kMaxFrameLength
  // bytes of room); a body cut short by the end of the file is completed with
  // zero bytes. Returns its header, or nullopt once the stream has ended.
  std::optional<FrameHeader> ReadFrame(uint8_t* frame);

 private:
  bool ReadWord(uint32_t& word);
  bool NextWord(uint32_t& word);
  bool Fill();
  size_t ReadBytes(uint8_t* out, size_t count);
  void SkipBytes(uint64_t count);
  bool SkipToWaveData();
  std::optional<FrameHeader> Recognise(uint32_t word) const;
  bool ReadFreeFormatBody(FrameHeader& header, uint8_t* frame);

  ByteSource& source_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool seen_header_ = false;  // the start-of-file rules apply only before it
  bool ended_ = false;
  std::optional<FrameHeader> last_;
  // The next frame's header word, read while measuring a free-format frame.
  std::optional<uint32_t> pending_;
  // A free-format stream's frame length without padding, once measured, and a header of it.
  size_t free_length_ = 0;
  uint32_t free_word_ = 0;
};

}  // namespace lumiread

#include "audio/frame_reader.h"

#include <algorithm>
#include <cstring>

namespace lumiread {

namespace {

// Reads are buffered so that a byte-by-byte search does not call the file system per byte.
constexpr size_t kBufferSize = 65536;
constexpr uint32_t kRiffWord = 0x52494646;  // "RIFF"
constexpr uint32_t kId3Tag = 0x494433;      // "ID3"
// A RIFF/WAVE wrapper around MP3 data is 70 bytes, the "RIFF" word included.
constexpr uint64_t kRiffSkip = 66;

}  // namespace

FrameReader::FrameReader(ByteSource& source) : source_(source), buffer_(new uint8_t[kBufferSize]) {}

void FrameReader::Rewind() {
  source_.Rewind();
  begin_ = end_ = 0;
  seen_header_ = false;
  ended_ = false;
  last_.reset();
}

bool FrameReader::Fill() {
  if (begin_ < end_) return true;
  begin_ = 0;
  end_ = source_.Read(buffer_.get(), kBufferSize);
  return end_ > 0;
}

size_t FrameReader::ReadBytes(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count && Fill()) {
    const size_t n = std::min(count - done, end_ - begin_);
    std::memcpy(out + done, buffer_.get() + begin_, n);
    begin_ += n;
    done += n;
  }
  return done;
}

void FrameReader::SkipBytes(uint64_t count) {
  const size_t buffered = end_ - begin_;
  if (count <= buffered) {
    begin_ += static_cast<size_t>(count);
    return;
  }
  begin_ = end_ = 0;
  source_.Skip(count - buffered);
}

bool FrameReader::ReadWord(uint32_t& word) {
  uint8_t bytes[4];
  if (ReadBytes(bytes, 4) != 4) return false;
  word = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  return true;
}

std::optional<FrameHeader> FrameReader::ReadFrame(uint8_t* frame) {
  if (ended_) return std::nullopt;
  ended_ = true;  // cleared again once a frame is complete
  uint32_t word = 0;
  if (!ReadWord(word)) return std::nullopt;
  std::optional<FrameHeader> header;
  for (;;) {
    if (last_ && word == last_->word) {
      header = last_;
      break;
    }
    header = ParseFrameHeader(word);
    if (header) break;
    if (!seen_header_ && word == kRiffWord) {
      SkipBytes(kRiffSkip);
      if (!ReadWord(word)) return std::nullopt;
      continue;
    }
    if (!seen_header_ && (word >> 8) == kId3Tag) {
      uint32_t size = 0;
      SkipBytes(2);  // the version's minor byte and the flags
      if (!ReadWord(size)) return std::nullopt;
      SkipBytes(((size >> 24 & 0x7F) << 21) | ((size >> 16 & 0x7F) << 14) | ((size >> 8 & 0x7F) << 7) |
                (size & 0x7F));
      if (!ReadWord(word)) return std::nullopt;
      continue;
    }
    // Search byte by byte. A header found this way may be chance data, so its
    // frame is skipped and only a valid header right after it resumes playback.
    std::optional<FrameHeader> found;
    for (int i = 0; i < kSearchLimit && !found; ++i) {
      uint8_t byte = 0;
      if (ReadBytes(&byte, 1) != 1) return std::nullopt;
      word = (word << 8) | byte;
      found = ParseFrameHeader(word);
    }
    if (!found) return std::nullopt;
    seen_header_ = true;
    SkipBytes(found->frame_length - 4);
    if (!ReadWord(word)) return std::nullopt;
  }
  seen_header_ = true;
  last_ = header;
  frame[0] = static_cast<uint8_t>(word >> 24);
  frame[1] = static_cast<uint8_t>(word >> 16);
  frame[2] = static_cast<uint8_t>(word >> 8);
  frame[3] = static_cast<uint8_t>(word);
  const size_t body = header->frame_length - 4;
  const size_t got = ReadBytes(frame + 4, body);
  if (got == 0) return std::nullopt;
  std::memset(frame + 4 + got, 0, body - got);
  ended_ = false;
  return header;
}

}  // namespace lumiread

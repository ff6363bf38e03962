#include "audio/frame_reader.h"

#include <algorithm>
#include <cstring>

namespace lumiread {

namespace {

// Reads are buffered so that a byte-by-byte search does not call the file system per byte.
constexpr size_t kBufferSize = 65536;
constexpr uint32_t kRiffWord = 0x52494646;  // "RIFF"
constexpr uint32_t kWaveWord = 0x57415645;  // "WAVE"
constexpr uint32_t kDataWord = 0x64617461;  // "data"
constexpr uint32_t kId3Tag = 0x494433;      // "ID3"

uint32_t SwapBytes(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

}  // namespace

FrameReader::FrameReader(ByteSource& source) : source_(source), buffer_(new uint8_t[kBufferSize]) {}

void FrameReader::Rewind() {
  source_.Rewind();
  begin_ = end_ = 0;
  seen_header_ = false;
  ended_ = false;
  last_.reset();
  pending_.reset();
  free_length_ = 0;
  free_word_ = 0;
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

bool FrameReader::NextWord(uint32_t& word) {
  if (!pending_) return ReadWord(word);
  word = *pending_;
  pending_.reset();
  return true;
}

// After the "RIFF" word: the RIFF size, "WAVE", then chunks (id, little-endian size, data
// padded to an even length) up to the "data" chunk, where the MPEG data starts. False when
// the stream ends first. A form other than WAVE is left to the search.
bool FrameReader::SkipToWaveData() {
  uint32_t size = 0, form = 0;
  if (!ReadWord(size) || !ReadWord(form)) return false;
  if (form != kWaveWord) return true;
  for (;;) {
    uint32_t id = 0;
    if (!ReadWord(id) || !ReadWord(size)) return false;
    if (id == kDataWord) return true;
    size = SwapBytes(size);
    SkipBytes(uint64_t{size} + (size & 1));
  }
}

// The header of word with its frame's length: a free-format frame of the stream measured
// last has that stream's length, any other free-format frame length 0 (to be measured).
std::optional<FrameHeader> FrameReader::Recognise(uint32_t word) const {
  std::optional<FrameHeader> header = ParseFrameHeader(word);
  if (header && header->frame_length == 0 && free_length_ != 0 &&
      (word & kStreamFieldsMask) == (free_word_ & kStreamFieldsMask)) {
    header->frame_length = free_length_ + header->padding;
    if (header->frame_length > kMaxFrameLength) header.reset();
  }
  return header;
}

// Reads a free-format frame's body up to the next header of its stream, which becomes the
// next word: the distance is the frame's length, and less its padding that of every frame of
// the stream. False (what was read is gone) when no such header follows within the longest
// frame, or the stream ends first.
bool FrameReader::ReadFreeFormatBody(FrameHeader& header, uint8_t* frame) {
  uint32_t next = 0;
  for (size_t length = 4; length < kMaxFrameLength + 4; ++length) {
    uint8_t byte = 0;
    if (ReadBytes(&byte, 1) != 1) return false;
    if (length < kMaxFrameLength) frame[length] = byte;
    next = (next << 8) | byte;
    const size_t frame_length = length + 1 - 4;
    if (frame_length >= kMinFreeFrame && (next & kStreamFieldsMask) == (header.word & kStreamFieldsMask) &&
        frame_length >= header.padding + 4) {
      header.frame_length = frame_length;
      free_length_ = frame_length - header.padding;
      free_word_ = header.word;
      pending_ = next;
      return true;
    }
  }
  return false;
}

std::optional<FrameHeader> FrameReader::ReadFrame(uint8_t* frame) {
  if (ended_) return std::nullopt;
  ended_ = true;  // cleared again once a frame is complete
  uint32_t word = 0;
  if (!NextWord(word)) return std::nullopt;
  std::optional<FrameHeader> header;
  for (;;) {
    if (last_ && word == last_->word) {
      header = last_;
      break;
    }
    header = Recognise(word);
    if (header && header->frame_length == 0) {
      frame[0] = static_cast<uint8_t>(word >> 24);
      frame[1] = static_cast<uint8_t>(word >> 16);
      frame[2] = static_cast<uint8_t>(word >> 8);
      frame[3] = static_cast<uint8_t>(word);
      if (ReadFreeFormatBody(*header, frame)) {
        seen_header_ = true;
        last_ = header;
        ended_ = false;
        return header;
      }
      // No stream follows: chance data, and the search goes on from here.
      header.reset();
      if (!ReadWord(word)) return std::nullopt;
    }
    if (header) break;
    if (!seen_header_ && word == kRiffWord) {
      if (!SkipToWaveData() || !ReadWord(word)) return std::nullopt;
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
      found = Recognise(word);
      // A free-format header found by search is taken only for a stream already measured.
      if (found && found->frame_length == 0) found.reset();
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

/*
 * Implements the two byte sources. FileSource keeps its own position_ beside an InputFile so that
 * Skip and Rewind can seek to an absolute offset. MemorySource walks a span, and its position
 * never passes the span's end.
 */
#include "audio/byte_source.h"

#include <algorithm>
#include <cstring>

namespace lumiread {

bool FileSource::Open(const std::string& path) {
  position_ = 0;
  return file_.Open(path);
}

void FileSource::Close() { file_.Close(); }

size_t FileSource::Read(uint8_t* out, size_t count) {
  const size_t n = file_.Read(out, count);
  position_ += n;
  return n;
}

// The cap is checked before adding, so position_ + count cannot wrap.
void FileSource::Skip(uint64_t count) {
  // A position past the end is allowed: the next read then returns nothing.
  position_ = count > UINT64_MAX / 2 - position_ ? UINT64_MAX / 2 : position_ + count;
  // When the seek fails, the file is closed, so no read follows from an offset that disagrees with
  // position_.
  if (!file_.Seek(position_)) file_.Close();
}

void FileSource::Rewind() {
  position_ = 0;
  if (!file_.Seek(0)) file_.Close();
}

size_t MemorySource::Read(uint8_t* out, size_t count) {
  const size_t n = std::min(count, bytes_.size() - position_);
  if (n > 0) std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void MemorySource::Skip(uint64_t count) {
  // Count is capped at the size before adding, so the sum cannot wrap. For example, with size 10
  // and position 8, Skip(5) gives 13, clamped to 10.
  position_ = static_cast<size_t>(
      std::min<uint64_t>(bytes_.size(), position_ + std::min<uint64_t>(count, bytes_.size())));
}

}  // namespace lumiread

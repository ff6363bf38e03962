#include "vfs/volume_reader.h"

#include <algorithm>

namespace lumiread {

VolumePattern::VolumePattern(std::string path) : path_(std::move(path)) {
  const size_t name_start = path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/') + 1;
  size_t end = path_.size();
  while (end > name_start && (path_[end - 1] < '0' || path_[end - 1] > '9')) --end;
  size_t begin = end;
  while (begin > name_start && path_[begin - 1] >= '0' && path_[begin - 1] <= '9') --begin;
  first_digit_ = begin;
  digits_ = end - begin;
}

std::string VolumePattern::VolumePath(uint64_t index) const {
  std::string path = path_;
  // Decimal addition of index to the run, digit by digit from the right.
  uint64_t carry = index;
  for (size_t i = digits_; i > 0 && carry > 0; --i) {
    char& digit = path[first_digit_ + i - 1];
    const uint64_t sum = static_cast<uint64_t>(digit - '0') + carry % 10;
    carry = carry / 10 + sum / 10;
    digit = static_cast<char>('0' + sum % 10);
  }
  return path;
}

uint64_t VolumePattern::DistinctVolumes() const {
  uint64_t count = 1;
  for (size_t i = 0; i < digits_ && count < UINT64_MAX / 10; ++i) count *= 10;
  return count;
}

bool VolumeReader::Open(const std::string& path, VolumeMode mode) {
  Close();
  if (!file_.Open(path)) return false;
  if (VolumePattern pattern(path); mode == VolumeMode::kVolumeSet && pattern.has_digits()) {
    pattern_ = std::move(pattern);
  }
  const std::optional<uint64_t> size = file_.Size();
  if (!size) {
    Close();
    return false;
  }
  volume_size_ = *size;
  length_ = volume_size_;
  if (!pattern_ || volume_size_ == 0) return true;
  // The set ends at the first volume that is missing or not exactly V bytes long; the
  // count of distinct names bounds the walk when the numbering wraps round.
  for (uint64_t k = 1; k < pattern_->DistinctVolumes(); ++k) {
    InputFile volume;
    if (!volume.Open(pattern_->VolumePath(k))) break;
    const uint64_t volume_length = volume.Size().value_or(0);
    length_ += std::min(volume_length, volume_size_);
    if (volume_length != volume_size_) break;
  }
  return true;
}

void VolumeReader::Close() {
  file_.Close();
  pattern_.reset();
  volume_index_ = 0;
  position_ = 0;
  volume_size_ = 0;
  length_ = 0;
}

bool VolumeReader::OpenVolume(uint64_t index) {
  if (!pattern_) return false;
  InputFile next;
  if (!next.Open(pattern_->VolumePath(index))) return false;
  file_ = std::move(next);
  volume_index_ = index;
  position_ = 0;
  return true;
}

bool VolumeReader::Seek(uint64_t offset) {
  if (!file_.IsOpen()) return false;
  if (volume_size_ == 0) return offset == 0;
  const uint64_t index = offset / volume_size_;
  if (index != volume_index_ && !OpenVolume(index)) return false;
  position_ = offset % volume_size_;
  return file_.Seek(position_);
}

size_t VolumeReader::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  // Reads end at the measured end of the set, so a numbering that wraps round never
  // serves volume 0 again as if it followed the last one.
  const uint64_t logical = volume_index_ * volume_size_ + position_;
  count = static_cast<size_t>(std::min<uint64_t>(count, length_ > logical ? length_ - logical : 0));
  size_t done = 0;
  while (done < count && file_.IsOpen()) {
    if (position_ >= volume_size_) {
      if (volume_size_ == 0 || !OpenVolume(volume_index_ + 1)) break;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count - done, volume_size_ - position_));
    const size_t got = file_.Read(out + done, want);
    done += got;
    position_ += got;
    if (got < want) break;
  }
  return done;
}

}  // namespace lumiread

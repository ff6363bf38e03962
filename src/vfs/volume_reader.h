// Reads one logical archive file that may be split into numbered volume files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_file.h"

namespace lumiread {

// The volume numbering of a path: the last run of decimal digits in its file name
// (digits in folder names never count). The path itself is volume 0; volume k is the
// path with that run advanced by k, keeping its width and dropping higher digits:
// book.001, book.002, ...; part1.vfs, part2.vfs; with one digit vol9.vfs is followed
// by vol0.vfs.
class VolumePattern {
 public:
  explicit VolumePattern(std::string path);

  // The path of volume k (the path itself when k is 0 or it has no digit run).
  std::string VolumePath(uint64_t index) const;
  // How many distinct volume names the pattern can produce (1 without a digit run).
  uint64_t DistinctVolumes() const;
  bool has_digits() const { return digits_ > 0; }

 private:
  std::string path_;
  size_t first_digit_ = 0;
  size_t digits_ = 0;
};

// Whether a path may name a set of volumes (book.001, part1.vfs) or names one file
// (a program file with an archive appended to it).
enum class VolumeMode { kVolumeSet, kSingleFile };

// The named file is volume 0, so a set is never read from a file other than the one
// named and those numbered after it. Volume 0's size V fixes the layout: logical
// offset o lies in volume o / V at o % V; every volume but the last is exactly V bytes
// long. Whether a file is read alone or as a set is decided by the archive (an archive
// whose entries lie within its first file is read alone).
class VolumeReader {
 public:
  bool Open(const std::string& path, VolumeMode mode = VolumeMode::kVolumeSet);
  void Close();
  // Positions the next read at a logical offset; false if that volume cannot be opened.
  bool Seek(uint64_t offset);
  // Reads up to count bytes across volume boundaries; short at the end of the set.
  size_t Read(void* buffer, size_t count);
  // The logical length of the whole set, measured when it was opened.
  uint64_t length() const { return length_; }

 private:
  bool OpenVolume(uint64_t index);

  std::optional<VolumePattern> pattern_;
  InputFile file_;
  uint64_t volume_index_ = 0;
  uint64_t position_ = 0;
  uint64_t volume_size_ = 0;
  uint64_t length_ = 0;
};

}  // namespace lumiread

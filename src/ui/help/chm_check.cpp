#include "ui/help/chm_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {
namespace {

// Sizes as chmlib knows them.
constexpr uint64_t kItsfHeader = 0x60;  // chmlib reads this much whatever the version
constexpr uint64_t kItsfV2Length = 0x58;
constexpr uint64_t kItspHeader = 0x54;
constexpr uint32_t kListingHeader = 0x14;
constexpr uint32_t kIndexHeader = 0x08;
constexpr uint64_t kMaxChmPath = 512;
constexpr uint32_t kMinChunk = 0x20;
constexpr uint32_t kMaxChunk = 1u << 20;
constexpr uint64_t kMaxChunks = 1u << 20;  // far beyond any help file, a bound on what is kept per chunk
constexpr uint64_t kResetTableHeader = 0x28;
constexpr uint64_t kMinControlData = 0x18;
constexpr uint64_t kMaxControlData = 256;  // chmlib's buffer for it
constexpr uint64_t kLzxFrame = 0x8000;
// chmlib's buffer for one compressed frame holds a frame and this much.
constexpr uint64_t kMaxCompressedFrame = kLzxFrame + 6144;
constexpr uint64_t kMaxFrames = 1u << 20;
constexpr uint32_t kMinLzxWindow = 1u << 15;
constexpr uint32_t kMaxLzxWindow = 1u << 21;

constexpr std::string_view kResetTableName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
    "ResetTable";
constexpr std::string_view kContentName = "::DataSpace/Storage/MSCompressed/Content";
constexpr std::string_view kControlDataName = "::DataSpace/Storage/MSCompressed/ControlData";

uint64_t Le(std::string_view bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

int64_t Chunk32(std::string_view bytes, size_t at) { return static_cast<int32_t>(Le(bytes, at, 4)); }

// a + b, false when it does not fit.
bool Add(uint64_t a, uint64_t b, uint64_t& sum) {
  if (a > std::numeric_limits<uint64_t>::max() - b) return false;
  sum = a + b;
  return true;
}

std::optional<std::string> ReadAt(int fd, uint64_t offset, uint64_t size) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - size) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// Reads a directory number inside [at, end); false when it runs past end or beyond 63 bits.
bool ReadCword(std::string_view chunk, size_t& at, size_t end, uint64_t& value) {
  value = 0;
  for (int length = 0; length < 9; ++length) {
    if (at >= end) return false;
    const uint8_t byte = static_cast<uint8_t>(chunk[at++]);
    value = (value << 7) | (byte & 0x7f);
    if (byte < 0x80) return true;
  }
  return false;
}

// A name as chmlib compares them (strcasecmp).
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

struct Unit {
  uint64_t space = 0;
  uint64_t start = 0;
  uint64_t length = 0;
  friend bool operator==(const Unit&, const Unit&) = default;
};

class DirectoryCheck {
 public:
  DirectoryCheck(int fd, uint64_t chunk_base, uint32_t chunk_size, uint64_t chunks)
      : fd_(fd), chunk_base_(chunk_base), chunk_size_(chunk_size), state_(chunks, State::kUnseen) {}

  // The chain chm_enumerate follows from the first listing chunk.
  bool WalkListings(int64_t first) {
    for (int64_t at = first; at != -1;) {
      if (!Valid(at) || state_[static_cast<size_t>(at)] != State::kUnseen) return false;
      const std::optional<std::string> chunk = Read(static_cast<uint64_t>(at));
      if (!chunk || !IsListing(*chunk) || !CheckListing(*chunk)) return false;
      state_[static_cast<size_t>(at)] = State::kListing;
      at = Chunk32(*chunk, 0x10);
    }
    return true;
  }

  // The tree chm_resolve_object descends from the root (a listing chunk when there is no index).
  bool WalkIndex(int64_t root) { return Valid(root) && Height(static_cast<uint64_t>(root), 1) >= 0; }

  bool CompressionIsSound(int fd, uint64_t data_offset, uint64_t file_size) const;

 private:
  enum class State : uint8_t { kUnseen, kListing, kIndexOpen, kIndexDone };

  bool Valid(int64_t chunk) const { return chunk >= 0 && static_cast<uint64_t>(chunk) < state_.size(); }

  std::optional<std::string> Read(uint64_t chunk) const {
    return ReadAt(fd_, chunk_base_ + chunk * chunk_size_, chunk_size_);
  }

  static bool IsListing(std::string_view chunk) { return chunk.substr(0, 4) == "PMGL"; }
  static bool IsIndex(std::string_view chunk) { return chunk.substr(0, 4) == "PMGI"; }

  // The end of the chunk's used part, or 0 when its free space does not fit.
  size_t UsedEnd(std::string_view chunk, uint32_t header) const {
    const uint64_t free_space = Le(chunk, 4, 4);
    return free_space > chunk_size_ - header ? 0 : chunk_size_ - static_cast<size_t>(free_space);
  }

  // Reads an entry's name; false when it is empty, longer than chmlib keeps or runs past end.
  static bool ReadName(std::string_view chunk, size_t& at, size_t end, std::string_view& name) {
    uint64_t length = 0;
    if (!ReadCword(chunk, at, end, length) || length == 0 || length > kMaxChmPath || length > end - at)
      return false;
    name = chunk.substr(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    return true;
  }

  bool CheckListing(std::string_view chunk) {
    const size_t end = UsedEnd(chunk, kListingHeader);
    if (end == 0) return false;
    size_t at = kListingHeader;
    while (at < end) {
      std::string_view name;
      Unit unit;
      uint64_t unit_end = 0;
      if (!ReadName(chunk, at, end, name) || !ReadCword(chunk, at, end, unit.space) ||
          !ReadCword(chunk, at, end, unit.start) || !ReadCword(chunk, at, end, unit.length) ||
          unit.space > 1 || !Add(unit.start, unit.length, unit_end)) {
        return false;
      }
      if (unit.space == 1 && unit.length > 0) compressed_end_ = std::max(compressed_end_, unit_end);
      if (!Note(name, unit, kResetTableName, reset_table_) || !Note(name, unit, kContentName, content_) ||
          !Note(name, unit, kControlDataName, control_data_)) {
        return false;
      }
    }
    return true;
  }

  // Keeps the unit of one of the LZX objects; false when the name comes twice with different units.
  static bool Note(std::string_view name, const Unit& unit, std::string_view wanted,
                   std::optional<Unit>& kept) {
    if (!SameName(name, wanted)) return true;
    if (kept && *kept != unit) return false;
    kept = unit;
    return true;
  }

  // The number of index levels at and below chunk (0 for a listing chunk) reached at level
  // (1 for the root); -1 when something below is unsound, loops or lies too deep.
  int Height(uint64_t chunk, int level) {
    switch (state_[chunk]) {
      case State::kListing:
        return 0;
      case State::kIndexOpen:
        return -1;
      case State::kIndexDone:
        return level - 1 + heights_[chunk] <= kMaxChmIndexLevels ? heights_[chunk] : -1;
      case State::kUnseen:
        break;
    }
    const std::optional<std::string> bytes = Read(chunk);
    if (!bytes) return -1;
    if (IsListing(*bytes)) {
      if (!CheckListing(*bytes)) return -1;
      state_[chunk] = State::kListing;
      return 0;
    }
    if (!IsIndex(*bytes) || level > kMaxChmIndexLevels) return -1;
    state_[chunk] = State::kIndexOpen;
    const size_t end = UsedEnd(*bytes, kIndexHeader);
    if (end == 0) return -1;
    int below = 0;
    size_t at = kIndexHeader;
    while (at < end) {
      std::string_view name;
      uint64_t child = 0;
      if (!ReadName(*bytes, at, end, name) || !ReadCword(*bytes, at, end, child) || child >= state_.size())
        return -1;
      const int height = Height(child, level + 1);
      if (height < 0) return -1;
      below = std::max(below, height);
    }
    state_[chunk] = State::kIndexDone;
    if (heights_.empty()) heights_.resize(state_.size());
    heights_[chunk] = static_cast<uint8_t>(below + 1);
    return below + 1;
  }

  int fd_;
  uint64_t chunk_base_;
  uint32_t chunk_size_;
  std::vector<State> state_;
  std::vector<uint8_t> heights_;
  uint64_t compressed_end_ = 0;
  std::optional<Unit> reset_table_;
  std::optional<Unit> content_;
  std::optional<Unit> control_data_;
};

// The LZX control data as chmlib reads it: sizes counted in 32 KiB units in version 2, the
// products kept in 32 bits as chmlib keeps them.
bool ControlDataIsSound(std::string_view data) {
  if (data.substr(4, 4) != "LZXC") return false;
  uint32_t reset_interval = static_cast<uint32_t>(Le(data, 0x0c, 4));
  uint32_t window = static_cast<uint32_t>(Le(data, 0x10, 4));
  const uint64_t windows_per_reset = Le(data, 0x14, 4);
  if (Le(data, 8, 4) == 2) {
    reset_interval = static_cast<uint32_t>(reset_interval * kLzxFrame);
    window = static_cast<uint32_t>(window * kLzxFrame);
  }
  if (window < kMinLzxWindow || window > kMaxLzxWindow || (window & (window - 1)) != 0) return false;
  if (reset_interval == 0 || reset_interval % (window / 2) != 0 || windows_per_reset == 0) return false;
  // The frames between resets, which chmlib divides by.
  return reset_interval / (window / 2) * windows_per_reset <= std::numeric_limits<uint32_t>::max();
}

bool DirectoryCheck::CompressionIsSound(int fd, uint64_t data_offset, uint64_t file_size) const {
  // chmlib decompresses only when the three objects are in the uncompressed section and the
  // reset table's header reads back as version 2.
  std::optional<std::string> header;
  uint64_t table_at = 0;
  if (reset_table_ && content_ && control_data_ && reset_table_->space == 0 && content_->space == 0 &&
      control_data_->space == 0 && reset_table_->length >= kResetTableHeader &&
      Add(data_offset, reset_table_->start, table_at)) {
    header = ReadAt(fd, table_at, kResetTableHeader);
  }
  if (!header || Le(*header, 0, 4) != 2) return compressed_end_ == 0;

  uint64_t control_at = 0;
  if (control_data_->length < kMinControlData || control_data_->length > kMaxControlData ||
      !Add(data_offset, control_data_->start, control_at)) {
    return false;
  }
  const std::optional<std::string> control = ReadAt(fd, control_at, control_data_->length);
  if (!control || !ControlDataIsSound(*control)) return false;

  const uint64_t frames = Le(*header, 4, 4);
  const uint64_t table_offset = Le(*header, 0x0c, 4);
  const uint64_t uncompressed = Le(*header, 0x10, 8);
  const uint64_t compressed = Le(*header, 0x18, 8);
  const uint64_t frame = Le(*header, 0x20, 8);
  uint64_t content_at = 0;
  uint64_t content_end = 0;
  uint64_t entries_at = 0;
  if (frame != kLzxFrame || frames == 0 || frames > kMaxFrames || table_offset > reset_table_->length ||
      frames * 8 > reset_table_->length - table_offset || uncompressed > frames * kLzxFrame ||
      compressed_end_ > uncompressed || compressed > content_->length ||
      !Add(data_offset, content_->start, content_at) || !Add(content_at, compressed, content_end) ||
      content_end > file_size || !Add(table_at, table_offset, entries_at)) {
    return false;
  }
  const std::optional<std::string> table = ReadAt(fd, entries_at, frames * 8);
  if (!table) return false;
  // Each frame's compressed bytes: from its entry to the next one, the last to the section's end.
  uint64_t start = Le(*table, 0, 8);
  for (uint64_t i = 1; i <= frames; ++i) {
    const uint64_t next = i < frames ? Le(*table, static_cast<size_t>(i * 8), 8) : compressed;
    if (next < start || next - start > kMaxCompressedFrame) return false;
    start = next;
  }
  return true;
}

}  // namespace

bool ChmStructureIsSound(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) return false;
  const uint64_t file_size = static_cast<uint64_t>(status.st_size);
  const std::optional<std::string> head = ReadAt(fd, 0, kItsfHeader);
  if (!head || head->substr(0, 4) != "ITSF") return false;
  const uint64_t version = Le(*head, 4, 4);
  const uint64_t header_length = Le(*head, 8, 4);
  if (version != 2 && version != 3) return false;
  if (header_length < (version == 2 ? kItsfV2Length : kItsfHeader)) return false;
  const uint64_t dir_offset = Le(*head, 0x48, 8);
  const uint64_t dir_length = Le(*head, 0x50, 8);
  uint64_t dir_end = 0;
  if (dir_length < kItspHeader || !Add(dir_offset, dir_length, dir_end) || dir_end > file_size) return false;
  const uint64_t data_offset = version == 3 ? Le(*head, 0x58, 8) : dir_end;
  if (data_offset > file_size) return false;

  const std::optional<std::string> itsp = ReadAt(fd, dir_offset, kItspHeader);
  if (!itsp || itsp->substr(0, 4) != "ITSP" || Le(*itsp, 4, 4) != 1 || Le(*itsp, 8, 4) != kItspHeader)
    return false;
  const uint64_t chunk_size = Le(*itsp, 0x10, 4);
  const uint64_t chunks = Le(*itsp, 0x2c, 4);
  if (chunk_size < kMinChunk || chunk_size > kMaxChunk || chunks == 0 || chunks > kMaxChunks ||
      chunks > (dir_length - kItspHeader) / chunk_size) {
    return false;
  }
  const int64_t index_root = Chunk32(*itsp, 0x1c);
  const int64_t first_listing = Chunk32(*itsp, 0x20);
  DirectoryCheck check(fd, dir_offset + kItspHeader, static_cast<uint32_t>(chunk_size), chunks);
  // chmlib takes any negative root for "no index": the first listing chunk is the root then.
  return check.WalkListings(first_listing) && check.WalkIndex(index_root < 0 ? first_listing : index_root) &&
         check.CompressionIsSound(fd, data_offset, file_size);
}

}  // namespace lumiread

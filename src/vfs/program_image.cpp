#include "vfs/program_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/input_file.h"
#include "vfs/archive_format.h"

namespace lumiread {
namespace {

using vfs_format::LoadU32;

// Offsets and sizes of the PE format.
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kNewHeaderPointer = 0x3C;  // u32: where the "PE\0\0" signature is
constexpr size_t kFileHeaderSize = 24;      // signature + COFF file header
constexpr size_t kSectionCountAt = 6;       // u16, from the signature
constexpr size_t kOptionalSizeAt = 20;      // u16, from the signature
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kRawSizeAt = 16;     // u32 in a section header
constexpr size_t kRawPointerAt = 20;  // u32 in a section header

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadAt(InputFile& file, uint64_t offset, void* out, size_t count) {
  return file.Seek(offset) && file.Read(out, count) == count;
}

}  // namespace

std::optional<uint64_t> ReadProgramImageEnd(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) return std::nullopt;
  const uint64_t size = file.Size().value_or(0);
  uint8_t dos[kDosHeaderSize];
  if (size < sizeof dos || !ReadAt(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
    return std::nullopt;
  }
  const uint64_t pe = LoadU32(dos + kNewHeaderPointer);
  uint8_t header[kFileHeaderSize];
  if (pe > size || size - pe < sizeof header || !ReadAt(file, pe, header, sizeof header) ||
      std::memcmp(header, "PE\0\0", 4) != 0) {
    return std::nullopt;
  }
  const size_t sections = LoadU16(header + kSectionCountAt);
  // Every count and size comes from the file: the table must lie inside it before
  // anything is allocated, so no header can ask for more memory than the file holds.
  const uint64_t table = pe + sizeof header + LoadU16(header + kOptionalSizeAt);
  const uint64_t table_size = uint64_t{sections} * kSectionHeaderSize;
  if (sections == 0 || table > size || size - table < table_size) return std::nullopt;
  std::vector<uint8_t> entries;
  try {
    entries.resize(table_size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!ReadAt(file, table, entries.data(), entries.size())) return std::nullopt;
  uint64_t end = 0;
  for (size_t i = 0; i < sections; ++i) {
    const uint8_t* section = entries.data() + i * kSectionHeaderSize;
    const uint64_t raw_size = LoadU32(section + kRawSizeAt);
    // A section without file data (uninitialised data) has no meaningful raw offset.
    if (raw_size == 0) continue;
    const uint64_t section_end = LoadU32(section + kRawPointerAt) + raw_size;
    if (section_end > size) return std::nullopt;
    end = std::max(end, section_end);
  }
  if (end == 0) return std::nullopt;
  return end;
}

}  // namespace lumiread

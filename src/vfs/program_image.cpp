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
constexpr size_t kSymbolTableAt = 12;       // u32 file offset, from the signature
constexpr size_t kSymbolCountAt = 16;       // u32, from the signature
constexpr size_t kSectionCountAt = 6;       // u16, from the signature
constexpr size_t kOptionalSizeAt = 20;      // u16, from the signature
constexpr size_t kSymbolSize = 18;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kRawSizeAt = 16;     // u32 in a section header
constexpr size_t kRawPointerAt = 20;  // u32 in a section header

// The optional header: its magic says where the data directories start (32- or 64-bit
// fields before them); the certificate table is directory 4, and its address is a file
// offset, not an address in memory.
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kPe32DirectoriesAt = 96;
constexpr size_t kPe32PlusDirectoriesAt = 112;
constexpr size_t kCertificateDirectory = 4;
constexpr size_t kDirectorySize = 8;

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadAt(InputFile& file, uint64_t offset, void* out, size_t count) {
  return file.Seek(offset) && file.Read(out, count) == count;
}

// The end of the certificate table the optional header's directories name, when the
// header holds that directory and the table lies inside the file.
std::optional<uint64_t> CertificateTableEnd(InputFile& file, uint64_t optional_at, size_t optional_size,
                                            uint64_t size) {
  uint8_t magic[2];
  if (optional_size < sizeof magic || !ReadAt(file, optional_at, magic, sizeof magic)) return std::nullopt;
  size_t directories;
  if (LoadU16(magic) == kPe32Magic) {
    directories = kPe32DirectoriesAt;
  } else if (LoadU16(magic) == kPe32PlusMagic) {
    directories = kPe32PlusDirectoriesAt;
  } else {
    return std::nullopt;
  }
  // The count of directories stands in the four bytes before them.
  const size_t entry_at = directories + kCertificateDirectory * kDirectorySize;
  uint8_t count[4], entry[kDirectorySize];
  if (optional_size < entry_at + sizeof entry || !ReadAt(file, optional_at + directories - 4, count, 4) ||
      LoadU32(count) <= kCertificateDirectory || !ReadAt(file, optional_at + entry_at, entry, sizeof entry)) {
    return std::nullopt;
  }
  const uint64_t offset = LoadU32(entry), length = LoadU32(entry + 4);
  if (offset == 0 || length == 0 || offset + length > size) return std::nullopt;
  return offset + length;
}

// The end of the symbol table and of the string table right after it, whose first four
// bytes give its length, themselves included.
std::optional<uint64_t> SymbolTableEnd(InputFile& file, const uint8_t* header, uint64_t size) {
  const uint64_t table = LoadU32(header + kSymbolTableAt);
  const uint64_t strings = table + uint64_t{LoadU32(header + kSymbolCountAt)} * kSymbolSize;
  uint8_t length[4];
  if (table == 0 || strings > size || size - strings < sizeof length ||
      !ReadAt(file, strings, length, sizeof length)) {
    return std::nullopt;
  }
  // A table without strings may say 0 for the four bytes that are there all the same.
  const uint64_t end = strings + std::max<uint64_t>(LoadU32(length), sizeof length);
  if (end > size) return std::nullopt;
  return end;
}

}  // namespace

std::optional<ProgramImageEnds> ReadProgramImageEnds(const std::string& path) {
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
  const size_t optional_size = LoadU16(header + kOptionalSizeAt);
  // Every count and size comes from the file: the table must lie inside it before
  // anything is allocated, so no header can ask for more memory than the file holds.
  const uint64_t optional_at = pe + sizeof header;
  const uint64_t table = optional_at + optional_size;
  const uint64_t table_size = uint64_t{sections} * kSectionHeaderSize;
  if (sections == 0 || table > size || size - table < table_size) return std::nullopt;
  std::vector<uint8_t> entries;
  try {
    entries.resize(table_size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!ReadAt(file, table, entries.data(), entries.size())) return std::nullopt;
  ProgramImageEnds ends;
  for (size_t i = 0; i < sections; ++i) {
    const uint8_t* section = entries.data() + i * kSectionHeaderSize;
    const uint64_t raw_size = LoadU32(section + kRawSizeAt);
    // A section without file data (uninitialised data) has no meaningful raw offset.
    if (raw_size == 0) continue;
    const uint64_t section_end = LoadU32(section + kRawPointerAt) + raw_size;
    if (section_end > size) return std::nullopt;
    ends.sections = std::max(ends.sections, section_end);
  }
  if (ends.sections == 0) return std::nullopt;
  ends.certificates = CertificateTableEnd(file, optional_at, optional_size, size);
  ends.symbols = SymbolTableEnd(file, header, size);
  return ends;
}

}  // namespace lumiread

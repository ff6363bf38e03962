// Windows program files written field by field, for the tests and fuzz seeds of the
// code that finds a book appended to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

// A Windows program file written field by field: the DOS header pointing at the PE
// headers, a COFF header with the machine, section count, symbol table and optional-header
// size given, an optional header of zeros but for its magic (32- or 64-bit) and its 16 data
// directories (the certificate table's filled in), then one 40-byte header per section (raw
// size and raw data offset filled in), and the string table's length after the symbols. The
// file is padded with zeros to length.
struct PeSection {
  uint32_t raw_offset;
  uint32_t raw_size;
};
// A signature's certificate table: a file offset and a size, as its data directory gives them.
struct PeTable {
  uint32_t offset;
  uint32_t size;
};
// The COFF symbol table of an unstripped build: count symbols of 18 bytes from offset, then
// the string table, whose first four bytes give its length.
struct PeSymbols {
  uint32_t offset;
  uint32_t count;
  uint32_t strings_length;
};
inline constexpr uint16_t kPe32 = 0x10B;
inline constexpr uint16_t kPe32Plus = 0x20B;
struct PeShape {
  std::vector<PeSection> sections;
  size_t length;
  uint32_t pe_offset = 0x80;
  uint16_t optional_size = 0xE0;
  std::optional<uint16_t> section_count = {};  // the real count when unset
  uint16_t magic = kPe32;                      // kPe32Plus with machine 0x8664, optional_size 0xF0
  uint16_t machine = 0x14C;                    // i386
  std::optional<PeTable> certificates = {};
  std::optional<PeSymbols> symbols = {};
};

inline std::string PeProgram(const PeShape& shape) {
  // Fields that would lie past the end of the file are left out, as if written and cut off,
  // so a header placed near 4 GiB costs nothing.
  std::string file(shape.length, '\0');
  auto put = [&file](size_t at, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size() && at + i < file.size(); ++i) file[at + i] = bytes[i];
  };
  auto put16 = [&put](size_t at, uint16_t v) {
    const char bytes[] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    put(at, std::string_view(bytes, 2));
  };
  auto put32 = [&put16](size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  put(0, "MZ");
  put32(0x3C, shape.pe_offset);
  const size_t pe = shape.pe_offset;
  put(pe, std::string_view("PE\0\0", 4));
  put16(pe + 4, shape.machine);
  put16(pe + 6, shape.section_count.value_or(static_cast<uint16_t>(shape.sections.size())));
  if (shape.symbols) {
    put32(pe + 12, shape.symbols->offset);
    put32(pe + 16, shape.symbols->count);
    put32(shape.symbols->offset + size_t{18} * shape.symbols->count, shape.symbols->strings_length);
  }
  put16(pe + 20, shape.optional_size);
  const size_t optional = pe + 24;
  const size_t directories = optional + (shape.magic == kPe32Plus ? 112 : 96);
  if (shape.optional_size >= 2) put16(optional, shape.magic);
  if (directories + 16 * 8 <= optional + shape.optional_size) {
    put32(directories - 4, 16);
    if (shape.certificates) {
      put32(directories + 4 * 8, shape.certificates->offset);
      put32(directories + 4 * 8 + 4, shape.certificates->size);
    }
  }
  size_t at = pe + 24 + shape.optional_size;
  for (const PeSection& section : shape.sections) {
    put(at, ".text");
    put32(at + 16, section.raw_size);
    put32(at + 20, section.raw_offset);
    at += 40;
  }
  return file;
}

}  // namespace lumiread

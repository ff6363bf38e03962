// Windows program files written field by field, for the tests and fuzz seeds of the
// code that finds a book appended to one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumiread {

// A Windows program file written field by field: the DOS header pointing at the PE
// headers, a COFF header with the section count and optional-header size given, an
// optional header of zeros, then one 40-byte header per section (raw size and raw data
// offset filled in). The file is padded with zeros to length.
struct PeSection {
  uint32_t raw_offset;
  uint32_t raw_size;
};
struct PeShape {
  std::vector<PeSection> sections;
  size_t length;
  uint32_t pe_offset = 0x80;
  uint16_t optional_size = 0xE0;
  std::optional<uint16_t> section_count = {};  // the real count when unset
};

inline std::string PeProgram(const PeShape& shape) {
  auto put16 = [](std::string& s, size_t at, uint16_t v) {
    if (at + 2 > s.size()) s.resize(at + 2);
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::string& s, size_t at, uint32_t v) {
    put16(s, at, static_cast<uint16_t>(v));
    put16(s, at + 2, static_cast<uint16_t>(v >> 16));
  };
  std::string file(64, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  put32(file, 0x3C, shape.pe_offset);
  const size_t pe = shape.pe_offset;
  if (file.size() < pe + 24) file.resize(pe + 24);
  file.replace(pe, 4, std::string("PE\0\0", 4));
  put16(file, pe + 4, 0x14C);  // i386
  put16(file, pe + 6, shape.section_count.value_or(static_cast<uint16_t>(shape.sections.size())));
  put16(file, pe + 20, shape.optional_size);
  size_t at = pe + 24 + shape.optional_size;
  for (const PeSection& section : shape.sections) {
    file.resize(std::max(file.size(), at + 40));
    file.replace(at, 5, ".text");
    put32(file, at + 16, section.raw_size);
    put32(file, at + 20, section.raw_offset);
    at += 40;
  }
  file.resize(shape.length, '\0');
  return file;
}

}  // namespace lumiread

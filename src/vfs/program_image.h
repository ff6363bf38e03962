// Where the parts of a Windows program file end, read from its PE headers: a book delivered
// as such a program has its archive appended after the last of them the program carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumiread {

// The ends of what a program file holds after its headers, each an offset in the file.
struct ProgramImageEnds {
  // The largest end (raw data offset + raw size) of its sections that have file data.
  uint64_t sections = 0;
  // The end of the certificate table a signature adds (its directory entry gives a file
  // offset and a size); nullopt when there is none or it does not lie inside the file.
  std::optional<uint64_t> certificates;
  // The end of the COFF symbol table and the string table that follows it (unstripped
  // builds); nullopt when there is none or it does not lie inside the file.
  std::optional<uint64_t> symbols;
};

// The ends in the program file at path, 32- and 64-bit images alike. nullopt when the file
// is not a PE image: no "MZ" header, no "PE" signature where the header points, a section
// table or a section that lies beyond the end of the file, or no section with file data.
// Only the headers, the section table and the string table's size are read; their size is
// bounded by the file's.
std::optional<ProgramImageEnds> ReadProgramImageEnds(const std::string& path);

}  // namespace lumiread

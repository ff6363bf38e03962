// Where a Windows program file's own image ends, read from its PE headers: a book
// delivered as such a program has its archive appended right after the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumiread {

// The end of the program image in the file at path: the largest end (raw data offset +
// raw size) of its sections that have file data. nullopt when the file is not a PE
// image: no "MZ" header, no "PE" signature where the header points, a section table or
// a section that lies beyond the end of the file, or no section with file data. Only
// the headers and the section table are read; their size is bounded by the file's.
std::optional<uint64_t> ReadProgramImageEnd(const std::string& path);

}  // namespace lumiread

// Writing whole files: every byte or a failure, and replacing a file so that a crash or a
// failed write never loses the previous one.
#pragma once

#include <cstddef>
#include <string>

namespace lumiread {

// Writes all bytes to the descriptor, retrying short and interrupted writes.
bool WriteAll(int fd, const void* data, size_t size);

// Writes data to a temporary file in the same folder, flushes it to disk and renames
// it over path. On any failure the temporary file is removed, the old file (if any)
// is left as it was, and false is returned.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace lumiread

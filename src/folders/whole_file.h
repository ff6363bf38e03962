// Whole-file reads and writes of disk files (settings, placeholders, state files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_buffer.h"

namespace lumiread {

// The content of a regular file followed by three zero bytes. An invalid buffer
// (!valid()) when the file cannot be opened, is a folder or another non-regular
// file, is larger than memory can address, or cannot be read in full.
FileBuffer ReadWholeFile(const std::string& path);

// Creates or replaces the regular file at path with the given bytes. A symbolic link
// or a non-regular file at path is refused and left alone. When the bytes cannot all
// be written the file is deleted and false is returned.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// WriteWholeFile of the byte-order mark FF FE followed by the text as UTF-16LE,
// without a terminator.
bool WriteTextFile(const std::string& path, std::u16string_view text);

}  // namespace lumiread

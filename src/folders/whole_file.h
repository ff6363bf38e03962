// Whole-file reads and writes of disk files (settings, placeholders, state files).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "folders/folders_error.h"
#include "platform/file_buffer.h"

namespace lumiread {

// The content of a regular file followed by three zero bytes. An invalid buffer
// (!valid()) when the file cannot be opened (kNotFound, kCannotRead), is a folder or
// another non-regular file (kNotRegularFile), does not fit in memory (kNoMemory), or
// cannot be read in full (kCannotRead).
FileBuffer ReadWholeFile(const std::string& path, FoldersError* error = nullptr);

// Creates or replaces the regular file at path with the given bytes. A symbolic link
// or a non-regular file at path is refused and left alone. When the bytes cannot all
// be written the file is deleted and false is returned. The path must be absolute:
// every file the program writes belongs in one of its folders, so a relative one means
// a folder is missing (such as a run that has no run folder).
bool WriteWholeFile(const std::string& path, const void* data, size_t size, FoldersError* error = nullptr);

// Creates a new regular file at the absolute path with mode 0600 and the given bytes,
// never opening anything that exists there (O_EXCL | O_NOFOLLOW): a file or a link
// planted at path makes it fail with kExists and is left alone. When the bytes cannot
// all be written the new file is deleted.
bool WriteNewFile(const std::string& path, const void* data, size_t size, FoldersError* error = nullptr);

// Renames the file at path out of the way, to path + ".old", ".old.2", ... up to ".old.1000":
// the first name nothing has, never replacing anything (a file that cannot be read as it should
// is kept for the reader, not lost). The new name; nullopt with kNamesTaken when every name is
// taken, kNotFound when path does not exist, kCannotWrite when the system refuses the rename.
std::optional<std::string> SetFileAside(const std::string& path, FoldersError* error = nullptr);

// WriteWholeFile of the byte-order mark FF FE followed by the text as UTF-16LE,
// without a terminator.
bool WriteTextFile(const std::string& path, std::u16string_view text, FoldersError* error = nullptr);

}  // namespace lumiread

// The one book archive of the process, mounted on first use.
#pragma once

#include <string>

#include "vfs/archive.h"

namespace lumiread {

// The mounted book archive, mounting it on the first call. Without an explicit book
// the search is: the program file with an appended archive (its trailer, then the
// fixed offset 540,672), then the first "*.vfs" file in the program's folder. Null if
// nothing can be mounted; a failed attempt leaves the slot empty and the next call
// tries again. The key is resolved on each attempt (see SetBookArchiveKeyHex).
VfsArchive* GetBookArchive();

// Unmounts the book archive and empties the slot (at exit; tests use it as the reset).
void ReleaseBookArchive();

// The book to mount instead of searching (a ".vfs" file, the first file of a volume
// set, or a program file with an appended archive); empty restores the search.
void SetBookArchivePath(std::string path);

// The program file the search starts from; empty means this process's own file.
void SetBookProgramPath(std::string path);

// Another archive key as 64 hex digits (from --key); empty means the environment
// variable or the built-in key.
void SetBookArchiveKeyHex(std::string hex);

}  // namespace lumiread

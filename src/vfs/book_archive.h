// The one book archive of the process, mounted on first use.
#pragma once

#include <string>

#include "vfs/archive.h"

namespace lumiread {

// Why no book archive could be mounted, and what was tried: the book file named, or
// the search pattern beside the program (its folder + "*.vfs"). Messages say
// "subject: " + DescribeBookOpenError(subject, code) on one line.
struct BookArchiveError {
  VfsError code = VfsError::kNone;
  std::string subject;
};

// The mounted book archive, mounting it on the first call. A named book is opened
// with OpenBookArchive. Without one the search is: the program file with an appended
// archive (AppendedArchiveOffsets: its trailer, the end of its Windows program image,
// the fixed offset 540,672), then the "*.vfs" files in the program's folder (letter
// case ignored), in name order, the first that mounts. Null if nothing can be
// mounted, with *error; a failed attempt leaves the slot empty and the next call
// tries again. The key is resolved on each attempt (see SetBookArchiveKeyHex).
VfsArchive* GetBookArchive(BookArchiveError* error = nullptr);

// Unmounts the book archive and empties the slot (at exit; tests use it as the reset).
void ReleaseBookArchive();

// The book to mount instead of searching (a ".vfs" file, the first file of a volume
// set, or a program file with an appended archive, Windows program files included);
// empty restores the search.
void SetBookArchivePath(std::string path);

// The program file the search starts from; empty means this process's own file.
void SetBookProgramPath(std::string path);

// Another archive key as 64 hex digits (from --key); empty means the environment
// variable or the built-in key.
void SetBookArchiveKeyHex(std::string hex);

}  // namespace lumiread

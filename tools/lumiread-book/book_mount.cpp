/*
 * Sets the archive path and key, then mounts through GetBookArchive for the commands that follow;
 * on failure it prints the error and returns its code.
 */
#include "lumiread-book/book_mount.h"

#include <iostream>

#include "vfs/archive.h"
#include "vfs/book_archive.h"

namespace lumiread {

int MountBook(const std::string& book, const std::string& key_hex) {
  SetBookArchivePath(book);
  SetBookArchiveKeyHex(key_hex);
  BookArchiveError error;
  if (GetBookArchive(&error) != nullptr) return 0;
  std::cerr << "lumiread-book: " << error.subject << ": " << DescribeBookOpenError(error.subject, error.code)
            << "\n";
  return static_cast<int>(error.code);
}

}  // namespace lumiread

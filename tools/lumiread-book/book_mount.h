// The book a lumiread-book command works on, mounted as the player mounts it.
#pragma once

#include <string>

namespace lumiread {

// Mounts the book (a .vfs file, a volume set's first file or a program file carrying a book)
// with the key in hex (empty: the default). 0 when it mounted; else the archive's error as the
// exit status, after one line on standard error naming the file and what was tried.
int MountBook(const std::string& book, const std::string& key_hex);

}  // namespace lumiread

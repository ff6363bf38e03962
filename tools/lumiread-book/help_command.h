// lumiread-book help: the book's help file read as the help window reads it.
#pragma once

#include <optional>
#include <string>

namespace lumiread {

struct HelpOptions {
  std::string book;
  std::string key_hex;
  std::optional<std::string> page;  // a page's path inside the help file
  bool json = false;
};

// Without a page: the help file's name, its number of pages, its default page and its table of
// contents (depth, title, page per topic), as "key<TAB>value" lines or JSON. With a page: its
// bytes, unchanged. Returns the exit status: 0; 2 not a book archive; 4 the help file is
// damaged (also when reading it crashed, hung or reached a limit); 5 the book has no help file,
// or the page is not in it; 7 out of memory; 8 the page is too large; 10 the help reader
// program is missing. A failure is one line on standard error naming the file.
int RunHelp(const HelpOptions& options);

}  // namespace lumiread

// The authoring commands of lumiread-book: "make" turns a readable book source into a packed book,
// "check" reports what is broken in a book or its source.
#pragma once

#include <string>

namespace lumiread {

// The two commands' arguments, as the tool's command line reads them.
struct BookMakerOptions {
  std::string source;  // make: the source folder; check: a packed book or a source folder
  std::string out;     // make: the book file to write
  std::string key_hex;
  bool json = false;  // check: findings as JSON
};

// Each returns the exit status: 0 done (check: no errors, warnings allowed), 1 wrong usage or the
// output cannot be written, 2 not a book archive, 3 the book or its source has errors.
int RunMake(const BookMakerOptions& options);
int RunCheck(const BookMakerOptions& options);

}  // namespace lumiread

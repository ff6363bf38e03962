// lumiread-book search: the book's full-text search without a window, building or reusing the
// stored index as the player does.
#pragma once

#include <cstddef>
#include <string>

namespace lumiread {

// The search command's arguments, as the tool's command line reads them.
struct SearchOptions {
  std::string book;
  std::string key_hex;
  std::string query;
  size_t limit = 50;
  bool json = false;
};

// Prints the hits best first and returns the exit status: 0 done (also with no hits), 1 wrong
// usage or a query without words, 2 not a book archive, 5 no contents file, 9 no index could be
// had (the cache folder cannot be written, or memory ran out).
int RunSearch(const SearchOptions& options);

}  // namespace lumiread

// The recent-books file from arbitrary bytes: at most the cap of distinct absolute one-line
// paths with one-line titles, and what is kept is written back and read again unchanged.
#include "ui/open/recent_books.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lumiread::RecentBooks;
  const RecentBooks books = RecentBooks::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(books.paths().size() <= RecentBooks::kMaxBooks);
  std::set<std::string> seen;
  for (const std::string& path : books.paths()) {
    Check(!path.empty() && path.front() == '/');
    Check(path.find_first_of(std::string_view("\0\n\r", 3)) == std::string::npos);
    Check(seen.insert(path).second);
    Check(books.TitleOf(path).find_first_of(std::string_view("\0\n\r\t", 4)) == std::string::npos);
  }
  const RecentBooks again = RecentBooks::Parse(books.Serialize());
  Check(again.paths() == books.paths());
  for (const std::string& path : books.paths()) Check(again.TitleOf(path) == books.TitleOf(path));
  return 0;
}

// lumiread-book search: the book's full-text search without a window, building or reusing the
// stored index as the player does.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

namespace lumiread {

class SearchCommand {
 public:
  // Adds the subcommand to the tool's command line.
  explicit SearchCommand(CLI::App& app);

  bool parsed() const { return command_->parsed(); }
  // Prints the hits best first and returns the exit status: 0 done (also with no hits), 1 wrong
  // usage or a query without words, 2 not a book archive, 5 no contents file, 9 no index could be
  // had (the cache folder cannot be written, or memory ran out).
  int Run() const;

 private:
  CLI::App* command_;
  std::string book_;
  std::string key_hex_;
  std::string query_;
  size_t limit_ = 50;
  bool json_ = false;
};

}  // namespace lumiread

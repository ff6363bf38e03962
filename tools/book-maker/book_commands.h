// The authoring commands of lumiread-book: "make" turns a readable book source into a packed book,
// "check" reports what is broken in a book or its source.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace lumiread {

class BookMakerCommands {
 public:
  // Adds the two subcommands to the tool's command line.
  explicit BookMakerCommands(CLI::App& app);

  // Whether the command line chose one of them.
  bool parsed() const { return make_->parsed() || check_->parsed(); }
  // Runs the chosen one and returns the exit status: 0 done (check: no errors, warnings allowed),
  // 1 wrong usage or the output cannot be written, 2 not a book archive, 3 the book or its source
  // has errors.
  int Run() const;

 private:
  int RunMake() const;
  int RunCheck() const;

  CLI::App* make_;
  CLI::App* check_;
  std::string source_;
  std::string out_;
  std::string key_hex_;
  bool json_ = false;
};

}  // namespace lumiread

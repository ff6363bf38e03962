// lumiread-book title: what the player's title screen does for a book, without a window.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "ui/model/geometry.h"

namespace lumiread {

class TitleCommand {
 public:
  // Adds the command's own option (--work-area) to its subcommand.
  explicit TitleCommand(CLI::App& command);

  // Prints the layout for the mounted book, the window frame taken as no border (window size
  // = client size) and the browser's scroll bar as 26 pixels wide: as JSON {"show", "mode",
  // "caption", "size", "content", "browser", "buttons", "lines"} or as "key<TAB>value" lines.
  // book_path's folder stands for the program's (the installer beside it). Returns the exit
  // status: 0, or 1 for a work area that is not WIDTHxHEIGHT.
  int Run(const std::string& book_path, bool json) const;

 private:
  std::string work_area_ = "1920x1080";
};

}  // namespace lumiread

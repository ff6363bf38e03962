// What the main window builds at creation from the book's settings and the command line.
#pragma once

#include <string>

namespace lumiread {

class SettingsStore;
struct CommandLine;

struct WindowSetup {
  bool splitter = true;                // contents pane beside the page; else the page pane alone
  std::u16string caption;              // the window title
  int hidden_seconds = 3;              // hold time of the page pane's corner gesture
  bool hide_content_at_start = false;  // apply the contents width right after creation
  std::u16string content_font_name;
  int content_font_size = 12;
  bool focus_watch = false;    // start the focus-watch timer
  bool screen_update = false;  // start the screen-update timer
};

// BookInfo "content" (true; the "wine" option keeps the pane), "caption" ("Lumi Read"),
// "hidden-seconds" (3), "hide-content" (false), "content-font-name" ("Calibri"),
// "content-font-size" (12) and "screen-update" (false); the focus watch with "wine".
WindowSetup DecideWindowSetup(const SettingsStore& book_info, const CommandLine& command_line);

}  // namespace lumiread

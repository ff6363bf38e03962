// lumiread-book title: what the player's title screen does for a book, without a window.
#pragma once

#include <string>

namespace lumiread {

// Prints the layout for the mounted book on a desktop whose work area is work_area
// ("WIDTHxHEIGHT"), the window frame taken as no border (window size = client size) and the
// browser's scroll bar as 26 pixels wide: as JSON {"show", "mode", "caption", "size",
// "content", "browser", "buttons", "lines"} or as "key<TAB>value" lines. book_path's folder
// stands for the program's (the installer beside it). Returns the exit status: 0, or 1 for a
// work area that is not WIDTHxHEIGHT.
int RunTitle(const std::string& book_path, const std::string& work_area, bool json);

}  // namespace lumiread

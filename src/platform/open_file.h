// Opening a file with the desktop's default program for its type.
#pragma once

#include <string>

namespace lumiread {

// Starts "xdg-open PATH" (found on PATH) and returns at once, without waiting for
// it or for the program it opens. The path is handed over as one argument, never
// read by a shell. An absolute path's folder is the program's working folder.
// False when xdg-open could not be started (not installed, or the file's folder
// is missing); whether it then found a program for the file is not known here.
bool OpenWithDefaultProgram(const std::string& path);

}  // namespace lumiread

// Starting other programs: a program by path, and opening a file with the desktop's
// default program for its type.
#pragma once

#include <string>
#include <vector>

namespace lumiread {

// Starts the program with the arguments and returns at once, without waiting for it;
// the child is reaped in the background. A program name without '/' is looked up on
// PATH; with one, only that file runs. Arguments are handed over as they are, never read
// by a shell. With a working folder the program starts there. False when it could not
// be started (missing, not executable, or the working folder is missing).
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& working_folder = {});

// Starts "xdg-open PATH". An absolute path's folder is the program's working folder.
// Whether xdg-open then found a program for the file is not known here.
bool OpenWithDefaultProgram(const std::string& path);

}  // namespace lumiread

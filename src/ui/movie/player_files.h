// Where the movie player's files are: the program may be a copy carrying a book (a program file
// made by `lumiread-vfs bundle`, run from a disc), far from any installation, so the player is
// looked for wherever it is installed.
#pragma once

#include <string>
#include <vector>

namespace lumiread {

struct PlayerFilePlaces {
  std::string program;  // the running program's path
  // "ruffle/" beside the program, then this path relative to the program's folder (an
  // installation's own layout: "../share/lumiread/ruffle").
  std::string from_program;
  // The configured installation's folder and the build tree's (compiled in).
  std::vector<std::string> compiled_in;
  // The environment: XDG_DATA_HOME, HOME, XDG_DATA_DIRS (":"-separated) and PATH.
  std::string data_home;
  std::string home;
  std::string data_dirs;
  std::string path;
};

// The places from the running program and its environment, with the compiled-in ones.
PlayerFilePlaces CurrentPlayerFilePlaces(std::vector<std::string> compiled_in, std::string from_program);

// The first folder, in this order, that holds the player's script ("ruffle.js"): beside the
// program; relative to it; each data folder's "lumiread/ruffle/" (the user's, then the system's:
// XDG_DATA_DIRS, or /usr/local/share and /usr/share); relative to a `lumiread` program found on
// PATH (a prefix installation); the compiled-in folders. Ends with '/'; empty when none does.
std::string FindPlayerFiles(const PlayerFilePlaces& places);

}  // namespace lumiread

// Serves the player host of the lumiread scheme: the movie player's files from the program's
// folder and, for each movie window, its player page, its movie and the files the movie asks
// for (through the window's content loader), and the commands the movie sends as requests.
#pragma once

#include <string>

namespace lumiread {

// Installs the server for the player host (once; later calls do nothing).
void InstallPlayerRequests();

// The folder of the movie player's files unless set (tests): "ruffle/" next to the program, else
// the installed copy found relative to the program, else the configured installation's.
// Ends with '/'.
std::string PlayerFilesFolder();
void SetPlayerFilesFolder(std::string folder);

}  // namespace lumiread

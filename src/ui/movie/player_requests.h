// Serves the player host of the lumiread scheme: the movie player's files from the program's
// folder and, for each movie window, its player page, its movie and the files the movie asks
// for (through the window's content loader), and the commands the movie sends as requests.
#pragma once

#include <string>

namespace lumiread {

// Installs the server for the player host (once; later calls do nothing).
void InstallPlayerRequests();

// The folder of the movie player's files unless set (tests), found once (FindPlayerFiles in
// player_files.h); ends with '/', empty when the player is installed nowhere it looks.
std::string PlayerFilesFolder();
void SetPlayerFilesFolder(std::string folder);
// Whether the player's script is in that folder: without it no movie plays.
bool PlayerFilesFound();

}  // namespace lumiread

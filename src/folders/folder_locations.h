// Where the per-user folders live. Every path ends with '/'.
#pragma once

#include <string>

namespace lumiread {

struct FolderLocations {
  std::string data_folder;         // per-user settings and state
  std::string common_data_folder;  // settings for all users of the machine
  std::string temp_root;           // holds the run folders
};

// From the environment:
//   LUMIREAD_HOME=H (tests, portable installs): H/data/, H/common/, H/temp/;
//   otherwise $XDG_DATA_HOME (default ~/.local/share) + "Brightway/Lumiread/Data/",
//   /var/lib/Brightway/Lumiread/Data/, and $XDG_CACHE_HOME (default ~/.cache) +
//   "Brightway/Lumiread/Temp/". Relative XDG values are ignored, as the XDG rules say;
//   a relative LUMIREAD_HOME is taken from the current folder.
FolderLocations LocateFolders();

// The per-user cache folder, for files the program can always make again (such as search
// indexes): LUMIREAD_HOME=H gives H/cache/, otherwise $XDG_CACHE_HOME (default ~/.cache) +
// "Brightway/Lumiread/Cache/". Beside the temp root, not in it, so the purge of ended runs
// leaves it alone. Not created here.
std::string LocateCacheFolder();

// Creates the folder and any missing parents with the given mode. Folders that exist
// already are fine; other failures are left for later file creations to meet.
void MakeFolders(const std::string& path, unsigned mode);

}  // namespace lumiread

// The "*.mp3" files of one folder.
#pragma once

#include <string>
#include <vector>

namespace lumiread {

// The names of the files (not folders) in folder whose names end in ".mp3" in
// any letter case. An empty folder means the current directory. Linux lists a
// folder in no useful order, so the folder's order is defined as sorted by name
// ignoring ASCII letter case, with the exact bytes breaking ties.
std::vector<std::string> ListMp3Files(const std::string& folder);

// The position of name in files: the exact name first, else the first name
// equal to it ignoring ASCII letter case; -1 when absent.
int LocateFile(const std::vector<std::string>& files, const std::string& name);

}  // namespace lumiread

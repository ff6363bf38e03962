// Clean-up of the run folders that earlier runs left in the temp root.
#pragma once

#include <ctime>
#include <string>

namespace lumiread {

// Run folders not accessed for more than this many whole days are deleted.
constexpr long kRunFolderMaxAgeDays = 32;

// For every entry of temp_root whose name does not begin with ".": when its age in
// whole days (day number of now minus day number of its last access) exceeds
// kRunFolderMaxAgeDays, the entry is deleted with everything in it; otherwise, when
// file_name is not empty, the file of that name inside the entry is deleted.
// Nothing outside temp_root is touched: links are deleted as links, never entered.
// file_name must be a plain file name (no '/', '\\', "." or ".."); false otherwise,
// with nothing done.
bool PurgeRunFolders(const std::string& temp_root, const std::string& file_name, time_t now);

}  // namespace lumiread

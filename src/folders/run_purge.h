// Clean-up of the run folders that earlier runs left in the temp root.
#pragma once

#include <ctime>
#include <string>

#include "folders/folders_error.h"

namespace lumiread {

// Entries of the temp root that cannot belong to a live run (files, links, folders that
// cannot be opened) are deleted when not accessed for more than this many whole days.
constexpr long kRunFolderMaxAgeDays = 32;

// For every entry of temp_root whose name does not begin with ".":
// - a folder that no run holds (see RunFolder: its run has ended, however it ended) is
//   deleted with everything in it;
// - a folder a live run holds is kept, and when file_name is not empty the file of that
//   name inside it is deleted;
// - any other entry, and a folder that cannot be opened, is deleted when its age in
//   whole days (day number of now minus day number of its last access) exceeds
//   kRunFolderMaxAgeDays.
// Nothing outside temp_root is touched: links are deleted as links, never entered.
// file_name must be a plain file name (no '/', '\\', "." or ".."); false otherwise
// (kNotPlainName), with nothing done. A missing temp root holds nothing to purge.
bool PurgeRunFolders(const std::string& temp_root, const std::string& file_name, time_t now,
                     FoldersError* error = nullptr);

}  // namespace lumiread

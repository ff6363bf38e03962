// Why an operation of the folders library failed.
#pragma once

namespace lumiread {

enum class FoldersError {
  kNone = 0,
  kNoMemory,        // an allocation failed
  kNotFound,        // the file or folder does not exist
  kNotRegularFile,  // a folder, a link, a device or a pipe where a regular file belongs
  kNotPlainName,    // a name with a separator, or "." or ".."
  kNotAbsolute,     // a relative path where a file of the program's own folders belongs
  kExists,          // something already exists where a new file must be created
  kNamesTaken,      // every run-folder name for this time is taken
  kNotOwned,        // a new folder turned out not to be a private folder of this user
  kCannotCreate,    // the system refused to create the file or folder
  kCannotRead,      // the system refused to open or read the file
  kCannotWrite,     // not every byte could be written (a full disk, a size limit)
};

// Sets *error (when asked for) to code; false, for returning at once.
inline bool Fail(FoldersError code, FoldersError* error) {
  if (error != nullptr) *error = code;
  return false;
}

}  // namespace lumiread

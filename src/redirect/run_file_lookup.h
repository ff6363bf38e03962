// Which run-folder file a page's reference names. Pages were written for a file system
// that ignored letter case and took '\\' for a folder separator, while the run folder
// holds the archive's names, which are lower case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

enum class RunFileLookup {
  kFound,     // a regular file inside the run folder, or a record whose file is still being written
  kNotFound,  // no such file
  kDenied,    // the reference leads outside the run folder (by "..", a symbolic link) or holds a NUL
};

// The file in run_folder (ending in '/') that reference (percent-decoded, relative to the
// folder) names: '\\' separates like '/'; ".." and symbolic links are followed only while
// they stay inside the folder. The name as written is tried first, then, when it is not
// there, its Unicode lower-cased form ("Pic.PNG" finds "pic.png", "Рис.JPG" finds
// "рис.jpg"). *path gets the file's resolved path, set only for kFound.
RunFileLookup FindRunFile(const std::string& run_folder, std::string_view reference, std::string* path);

// Where path (made lexically normal) lies in run_folder: "/" followed by its place below
// the folder; nullopt when it is not inside the folder.
std::optional<std::string> RunFolderRelativePath(const std::string& run_folder, const std::string& path);

}  // namespace lumiread

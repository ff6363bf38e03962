// The recursive file-tree walk and delete shared by the purge and the run-folder
// clean-up. Symbolic links are never followed: a link is reported and deleted as a
// file, and whatever it points to is left alone.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace lumiread {

enum class TreeEvent { kEnterFolder = 1, kLeaveFolder = 2, kFile = 3 };

struct TreeEntry {
  TreeEvent event;
  int depth;                // 0 for the path given to the walk
  const std::string& path;  // the entry's path, without a trailing '/'
  const struct stat& info;  // lstat of the entry
  int parent_fd;            // open folder holding the entry, for *at() calls that
  const std::string& name;  // must not re-resolve the path (no link can intervene)
};

// Returns non-zero to stop the walk.
using TreeCallback = std::function<int(const TreeEntry&)>;

// A path that is not a folder (a file or a link) produces one kFile event. A folder
// produces kEnterFolder, then its entries (files as kFile, subfolders recursively),
// then kLeaveFolder. Returns the callback's non-zero result that stopped the walk,
// else 0. A path that does not exist produces no event.
int WalkTree(const std::string& path, const TreeCallback& callback);

// Deletes a file, a link or a folder with everything in it, read-only entries too.
// Entries that cannot be deleted are left behind; returns true when nothing is left.
// Refuses "/" and paths ending in "." or "..".
bool DeleteTree(const std::string& path);

// A name that stays inside its folder: not empty, no '/' or NUL, not "." or "..".
bool IsPlainName(const std::string& name);

// The names in the open folder fd, except "." and "..", in the order the file
// system lists them; empty when it cannot be read.
std::vector<std::string> ListFolderAt(int fd);

// DeleteTree of the entry name inside the open folder parent_fd; name must be a
// plain file name. path is used for reporting only.
bool DeleteTreeAt(int parent_fd, const std::string& name, const std::string& path);

}  // namespace lumiread

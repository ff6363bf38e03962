// The per-user folders of this process: data, common data, temp root and this run's
// folder. Every path ends with '/'.
#pragma once

#include <string>

#include "folders/folder_locations.h"
#include "folders/run_folder.h"

namespace lumiread {

class UserFolders {
 public:
  // Creates the data, common data and temp-root folders (a folder that cannot be
  // made, such as the common one for a normal user, is no error), then this run's
  // folder (error says why when it cannot be made), then purges the folders of runs
  // that have ended.
  explicit UserFolders(const FolderLocations& locations, const RunStampSource& stamp = CurrentRunStamp,
                       FoldersError* error = nullptr);
  UserFolders(const UserFolders&) = delete;
  UserFolders& operator=(const UserFolders&) = delete;

  const std::string& data_folder() const { return locations_.data_folder; }
  const std::string& common_data_folder() const { return locations_.common_data_folder; }
  const std::string& temp_root() const { return locations_.temp_root; }
  // temp root + stamp (+ letter) + '/', created and held by this process; empty when
  // no folder could be created: then nothing of the run may be written anywhere.
  const std::string& run_folder() const { return run_folder_.path(); }

  // Deletes file_name from every recent run folder (this one included) and purges
  // old ones. False, with nothing done, when file_name is not a plain file name.
  bool PurgeFromRecentRuns(const std::string& file_name) const;
  // Deletes this run's folder with everything in it, if this process created it.
  void DeleteRunFolder();

 private:
  FolderLocations locations_;
  RunFolder run_folder_;
};

// The process-wide object, set up from the environment (LocateFolders) on first use.
// Safe to call from any thread; the returned paths stay valid until ReleaseUserFolders.
UserFolders& GetUserFolders();
// Sets up the process-wide object and tells whether this run has a folder of its own:
// false, with the reason, when none could be created. The player calls it first and
// stops when it fails, since GetRunFolder is then empty.
bool PrepareUserFolders(FoldersError* error = nullptr);
const std::string& GetRunFolder();
const std::string& GetDataFolder();
const std::string& GetCommonDataFolder();
bool PurgeFromRecentRuns(const std::string& file_name);

// At exit: deletes the run folder, then destroys the object (a later call of
// GetUserFolders sets up a new one).
void ReleaseUserFolders();

// Tests only: destroys the object and leaves its folders, as a run that ended
// abnormally does, so the next GetUserFolders reads the environment again.
void ResetUserFoldersForTest();

}  // namespace lumiread

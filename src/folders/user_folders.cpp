/*
 * Keeps one process-wide UserFolders behind a mutex, built on first use from LocateFolders and
 * CurrentRunStamp. Building it makes the data, common-data and temp-root folders, creates and
 * holds this run's folder, then purges folders of runs that have ended. The Get functions read
 * through that object; ReleaseUserFolders deletes the run folder before destroying it, while
 * ResetUserFoldersForTest destroys it and leaves the folder on disk.
 */
#include "folders/user_folders.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "folders/run_purge.h"

namespace lumiread {
namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kSharedFolderMode = 0755;

std::mutex& InstanceLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<UserFolders>& Instance() {
  static std::unique_ptr<UserFolders> instance;
  return instance;
}

}  // namespace

UserFolders::UserFolders(const FolderLocations& locations, const RunStampSource& stamp, FoldersError* error)
    : locations_(locations) {
  MakeFolders(locations_.data_folder, kPrivateFolderMode);
  MakeFolders(locations_.common_data_folder, kSharedFolderMode);
  MakeFolders(locations_.temp_root, kPrivateFolderMode);
  // When creation fails, run_folder_ keeps its default state, so run_folder() is empty and error
  // holds the reason.
  if (std::optional<RunFolder> created = CreateRunFolder(locations_.temp_root, stamp(), error))
    run_folder_ = std::move(*created);
  // After this run holds its own folder, so the purge cannot take it.
  PurgeRunFolders(locations_.temp_root, std::string(), std::time(nullptr));
}

bool UserFolders::PurgeFromRecentRuns(const std::string& file_name) const {
  // An empty name returns false without purging anything.
  if (file_name.empty()) return false;
  return PurgeRunFolders(locations_.temp_root, file_name, std::time(nullptr));
}

void UserFolders::DeleteRunFolder() { run_folder_.Delete(); }

namespace {

// Callers hold InstanceLock; error is written only by the call that constructs the object, never
// by later ones.
UserFolders& GetUserFoldersLocked(FoldersError* error) {
  if (!Instance()) Instance() = std::make_unique<UserFolders>(LocateFolders(), CurrentRunStamp, error);
  return *Instance();
}

}  // namespace

UserFolders& GetUserFolders() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  return GetUserFoldersLocked(nullptr);
}

bool PrepareUserFolders(FoldersError* error) {
  std::lock_guard<std::mutex> guard(InstanceLock());
  FoldersError why = FoldersError::kNone;
  // why stays kNone when the object already existed.
  const bool has_run_folder = !GetUserFoldersLocked(&why).run_folder().empty();
  // Set up earlier by another call, the object no longer knows why it has no folder.
  if (!has_run_folder && error != nullptr)
    *error = why == FoldersError::kNone ? FoldersError::kCannotCreate : why;
  return has_run_folder;
}

const std::string& GetRunFolder() { return GetUserFolders().run_folder(); }
const std::string& GetDataFolder() { return GetUserFolders().data_folder(); }
const std::string& GetCommonDataFolder() { return GetUserFolders().common_data_folder(); }
bool PurgeFromRecentRuns(const std::string& file_name) {
  return GetUserFolders().PurgeFromRecentRuns(file_name);
}

void ReleaseUserFolders() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  if (!Instance()) return;
  // Deleted while still held, so no other run can take the folder between deletion and reset.
  Instance()->DeleteRunFolder();
  Instance().reset();
}

void ResetUserFoldersForTest() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  Instance().reset();
}

}  // namespace lumiread

#include "folders/user_folders.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "folders/file_tree.h"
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

UserFolders::UserFolders(const FolderLocations& locations, const RunStampSource& stamp)
    : locations_(locations) {
  MakeFolders(locations_.data_folder, kPrivateFolderMode);
  MakeFolders(locations_.common_data_folder, kSharedFolderMode);
  MakeFolders(locations_.temp_root, kPrivateFolderMode);
  std::string name = stamp();
  std::optional<std::string> created = CreateRunFolder(locations_.temp_root, name);
  owns_run_folder_ = created.has_value();
  run_folder_ = created ? *created : locations_.temp_root + name + '/';
  PurgeRunFolders(locations_.temp_root, std::string(), std::time(nullptr));
}

bool UserFolders::PurgeFromRecentRuns(const std::string& file_name) const {
  if (file_name.empty()) return false;
  return PurgeRunFolders(locations_.temp_root, file_name, std::time(nullptr));
}

void UserFolders::DeleteRunFolder() const {
  // Never another process's folder: a run that could not make its own does not own one.
  if (owns_run_folder_) DeleteTree(run_folder_);
}

UserFolders& GetUserFolders() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  if (!Instance()) Instance() = std::make_unique<UserFolders>(LocateFolders());
  return *Instance();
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
  Instance()->DeleteRunFolder();
  Instance().reset();
}

void ResetUserFoldersForTest() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  Instance().reset();
}

}  // namespace lumiread

/*
 * Builds the three settings stores together on first access and loads each one lazily: the book
 * description from the mounted archive, the user's configuration from the data folder, and the
 * per-book state from its enciphered file named after the book's title.
 */
#include "app/book_stores.h"

#include <memory>
#include <mutex>

#include "app/settings_key.h"
#include "app/state_file.h"
#include "folders/user_folders.h"
#include "vfs/book_archive.h"

namespace lumiread {
namespace {

struct Stores {
  SettingsStore book_info;
  SettingsStore user_config;
  SettingsStore book_state;
};

// A heap slot instead of plain statics lets ResetBookStoresForTest destroy the stores; TheStores
// then builds fresh ones.
std::unique_ptr<Stores>& StoresSlot() {
  static std::unique_ptr<Stores> stores;
  return stores;
}

Stores& TheStores() {
  auto& slot = StoresSlot();
  if (!slot) slot = std::make_unique<Stores>();
  return *slot;
}

}  // namespace

bool LoadFromArchive(SettingsStore& store, VfsArchive* archive, std::string_view path, VfsError* error) {
  if (archive == nullptr) return false;
  // The store is filled only while SettingsLock is held, across both the read and the parse.
  std::lock_guard lock(SettingsLock());
  FileBuffer file = ReadArchiveFile(*archive, path, nullptr, error);
  if (!file) return false;
  store.ParseUtf16Le(file.data(), file.size());
  return true;
}

SettingsStore& GetBookInfo() {
  SettingsStore& info = TheStores().book_info;
  if (!info.IsLoaded()) {
    VfsArchive* archive = GetBookArchive();
    // Both loads run on a first access even when the first fails; with no archive each returns
    // false at once.
    LoadFromArchive(info, archive, "/book/info2.txt");
    LoadFromArchive(info, archive, "/book/info.txt");
  }
  return info;
}

std::string UserConfigPath() { return GetDataFolder() + "config.txt"; }

SettingsStore& GetUserConfig() {
  SettingsStore& config = TheStores().user_config;
  if (!config.IsLoaded()) LoadFromDisk(config, UserConfigPath());
  return config;
}

// What is held is saved as it is: loading the file again first would put its older values back
// over changes made since (the store is loaded again while its file is missing).
bool SaveUserConfig() { return SaveToDisk(TheStores().user_config, UserConfigPath()); }

std::string BookFileStem() { return BookFileStem(GetBookInfo().GetString(u"disktitle", u"Lumiread")); }

std::string BookStatePath() { return GetDataFolder() + BookFileStem() + ".i"; }

SettingsStore& GetBookState() {
  SettingsStore& state = TheStores().book_state;
  if (!state.IsLoaded()) LoadStateFile(BookStatePath(), SettingsKey(), state);
  return state;
}

bool SaveBookState() { return SaveStateFile(TheStores().book_state, BookStatePath(), SettingsKey()); }

// References returned earlier by the getters refer to the destroyed stores after this call.
void ResetBookStoresForTest() { StoresSlot().reset(); }

}  // namespace lumiread

// The three process-wide settings stores: the book's description from the archive,
// the user's "config.txt" and the enciphered per-user, per-book state.
#pragma once

#include <string>
#include <string_view>

#include "app/settings_store.h"
#include "vfs/vfs_error.h"

namespace lumiread {

class VfsArchive;

// Parses the archive file at path into the store (under SettingsLock). False when
// there is no archive or the file cannot be read, with the archive's reason in *error
// when there is one.
bool LoadFromArchive(SettingsStore& store, VfsArchive* archive, std::string_view path,
                     VfsError* error = nullptr);

// "/book/info2.txt" then "/book/info.txt" of the book archive, so that a key present
// in both takes its value from "/book/info.txt". Loaded on first use; while neither
// file could be read, every access tries again.
SettingsStore& GetBookInfo();

// "config.txt" in the data folder, loaded on first use (tried again while missing).
SettingsStore& GetUserConfig();
std::string UserConfigPath();
// Writes the user's settings back; callers save right after every change.
bool SaveUserConfig();

// BookInfo "disktitle" (default "Lumiread") as the state file's name stem.
std::string BookFileStem();
// The data folder + BookFileStem() + ".i".
std::string BookStatePath();
// The reader's per-book state, deciphered under this machine's settings key on first
// use (a missing, foreign or damaged file leaves it empty and is tried again).
SettingsStore& GetBookState();
bool SaveBookState();

// Tests only: forgets the three stores so the next access loads them again.
void ResetBookStoresForTest();

}  // namespace lumiread

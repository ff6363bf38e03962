#include "marks/marks_store.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "folders/interrupted_saves.h"

namespace lumiread {
namespace {

constexpr std::string_view kExtension = ".marks";
// Far more set-aside files than a reader makes; past them the file stays where it is.
constexpr int kMaxAsideNames = 1000;

void Fail(MarksError* error, MarksError code) {
  if (error != nullptr) *error = code;
}

// Renames path to path + ".old" (".old.2", ...), the first name nothing has; the rename
// itself refuses a taken name, so that nothing is ever overwritten. The new path, or nullopt.
std::optional<std::string> MoveAside(const std::string& path) {
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    std::string name = path + ".old";
    if (n > 1) name += "." + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string MarksPath(const std::string& data_folder, const std::string& book_file_stem) {
  return data_folder + book_file_stem + std::string(kExtension);
}

std::unique_ptr<MarksStore> MarksStore::Open(const std::string& path, MarksError* error) {
  // A relative path means the data folder is missing: the marks must not land in the working folder.
  if (!path.starts_with('/')) {
    Fail(error, MarksError::kCannotWrite);
    return nullptr;
  }
  // Saves that a crash cut short leave their temporary files beside the marks.
  RemoveInterruptedSaves(std::filesystem::path(path).parent_path().string() + "/", kExtension,
                         std::time(nullptr));
  std::unique_ptr<MarksStore> store(new MarksStore(path));
  MarksError load_error = MarksError::kNone;
  if (LoadMarksFile(path, store->marks_, &load_error) || load_error == MarksError::kNotFound) return store;
  if (load_error == MarksError::kCannotRead || load_error == MarksError::kNoMemory) {
    Fail(error, load_error);
    return nullptr;
  }
  const std::optional<std::string> aside = MoveAside(path);
  if (!aside) {
    Fail(error, MarksError::kCannotSetAside);
    return nullptr;
  }
  store->set_aside_ = SetAsideMarks{load_error, *aside};
  return store;
}

bool MarksStore::Save(MarksError* error) { return SaveMarksFile(path_, marks_, error); }

}  // namespace lumiread

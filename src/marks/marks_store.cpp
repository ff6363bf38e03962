/*
 * Locates a book's marks file and opens a MarksStore on it. Open loads the file, or moves a file
 * that cannot be read as marks aside so the store starts empty, and Save writes marks_ back to the
 * same path.
 */
#include "marks/marks_store.h"

#include "folders/whole_file.h"

namespace lumiread {

std::string MarksPath(const std::string& data_folder, const std::string& book_file_stem) {
  return data_folder + book_file_stem + std::string(kMarksExtension);
}

std::unique_ptr<MarksStore> MarksStore::Open(const std::string& path, MarksError* error) {
  // A relative path means the data folder is missing: the marks must not land in the working folder.
  if (!path.starts_with('/')) {
    Fail(error, MarksError::kCannotWrite);
    return nullptr;
  }
  std::unique_ptr<MarksStore> store(new MarksStore(path));
  MarksError load_error = MarksError::kNone;
  if (LoadMarksFile(path, store->marks_, &load_error) || load_error == MarksError::kNotFound) return store;
  // These two errors say nothing about the file's content, so the file stays where it is and no
  // store is made.
  if (load_error == MarksError::kCannotRead || load_error == MarksError::kNoMemory) {
    Fail(error, load_error);
    return nullptr;
  }
  const std::optional<std::string> aside = SetFileAside(path);
  if (!aside) {
    Fail(error, MarksError::kCannotSetAside);
    return nullptr;
  }
  // Every other load error reaches here and is kept with the new path for SetAsideMessage.
  store->set_aside_ = SetAsideMarks{load_error, *aside};
  return store;
}

bool MarksStore::Save(MarksError* error) { return SaveMarksFile(path_, marks_, error); }

}  // namespace lumiread

// The marks of one book for one user, kept in the user's data folder beside the reader's state
// of the book: "<data folder><book file stem>.marks".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "marks/book_marks.h"

namespace lumiread {

// The marks file's name ends in this, after the book file's stem.
inline constexpr std::string_view kMarksExtension = ".marks";

std::string MarksPath(const std::string& data_folder, const std::string& book_file_stem);

// A file that could not be read as marks and was renamed so that a new one could start.
struct SetAsideMarks {
  MarksError reason = MarksError::kNone;  // kDamaged, kNotMarks, kOtherVersion, kTooLarge, kTooManyMarks
  std::string kept_as;                    // the file's new path
};

class MarksStore {
 public:
  // Reads the marks at path (a missing file is no marks; it is made by the first Save). A file
  // that cannot be read as marks is renamed to path + ".old" (".old.2", ... when taken), never
  // overwritten, and the store starts empty; set_aside() says why and where. Null when the path
  // is not absolute, the file cannot be read, memory runs out, or the bad file cannot be moved
  // aside (then it is left as it is).
  static std::unique_ptr<MarksStore> Open(const std::string& path, MarksError* error = nullptr);

  const std::string& path() const { return path_; }
  const std::optional<SetAsideMarks>& set_aside() const { return set_aside_; }
  const BookMarks& marks() const { return marks_; }
  // Changes take effect on disk with the next Save.
  BookMarks& marks() { return marks_; }

  // Replaces the file atomically with the marks held; false (kCannotWrite, kNoMemory) leaves
  // the file as it was.
  bool Save(MarksError* error = nullptr);

 private:
  explicit MarksStore(std::string path) : path_(std::move(path)) {}

  std::string path_;
  BookMarks marks_;
  std::optional<SetAsideMarks> set_aside_;
};

}  // namespace lumiread

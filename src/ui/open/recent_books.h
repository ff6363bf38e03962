// The books the reader opened lately, and what a start with no book offers instead of an error:
// the list, its file in the user's data folder, and the decision to show the choice at all.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "folders/folders_error.h"
#include "vfs/vfs_error.h"

namespace lumiread {

// Absolute paths, most recent first, no two naming the same file, at most kMaxBooks; each with
// the book's title when it was known.
class RecentBooks {
 public:
  static constexpr size_t kMaxBooks = 10;

  // The file's text: UTF-8, one book per line ('\n' or "\r\n"), a byte-order mark allowed: an
  // absolute path, then, after the line's last tab, the book's title (a line without a tab is
  // a path alone). Lines whose path is empty, relative, holds a zero byte or is not UTF-8 are
  // skipped, as are repeats and every line after the first kMaxBooks kept, so a damaged file
  // gives the books it still holds; a title that is not UTF-8 is dropped.
  static RecentBooks Parse(std::string_view text);
  // The text Parse reads back: each path, a tab and its title where there is one or the path
  // holds a tab itself, then '\n'.
  std::string Serialize() const;

  // Puts the book first: the path is made absolute and its links resolved as far as it
  // exists, an entry naming the same file goes, and the oldest beyond kMaxBooks drop off.
  // A path that cannot be written as one line of UTF-8 is not recorded. The title (the book's
  // caption; tabs and line breaks become blanks) replaces the one kept unless it is empty.
  void Add(std::string_view path, std::string_view title = {});
  // The title kept for a path of the list; empty when none is known.
  std::string TitleOf(const std::string& path) const;
  // Forgets the books whose files are gone (moved, deleted, on a drive not mounted).
  void DropMissing();

  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::string> titles_;  // beside paths_
};

// "recent-books.txt" in the user's data folder, beside the user's settings.
std::string RecentBooksPath(const std::string& data_folder);
// The list in the file at path; empty when there is none or it cannot be read (*error).
RecentBooks LoadRecentBooks(const std::string& path, FoldersError* error = nullptr);
// Replaces the file at path atomically; false when it could not be written.
bool SaveRecentBooks(const RecentBooks& books, const std::string& path);
// Adds the book with its title to the file at path (left alone when that changes nothing): what
// every successful mount does.
bool RecordRecentBook(std::string_view book_path, const std::string& path, std::string_view title = {});

// One line of the start dialog's list.
struct RecentBookLine {
  std::string file_name;  // "sample-book.vfs"
  std::string folder;     // "/home/reader/Books", "/" for a book at the root
  friend bool operator==(const RecentBookLine&, const RecentBookLine&) = default;
};
RecentBookLine DescribeRecentBook(std::string_view path);

// The file names the open dialog shows as books: the archive, and the program files a book
// may be appended to (the desktop's own type for them, and Windows programs).
inline constexpr std::array<std::string_view, 3> kBookFilePatterns{"*.vfs", "*.lumiread", "*.exe"};

// Kiosk set-ups: a run started with chrome removed or in turn-off mode is one a child must
// not leave for the desktop's file dialogs.
bool IsKioskStart(const CommandLine& command_line);

struct NoBookFacts {
  bool book_named = false;                 // --book or a positional book
  VfsError mount_error = VfsError::kNone;  // why the mount failed
  bool interactive = false;                // messages go to boxes a reader can click
  bool kiosk = false;                      // IsKioskStart
};
// Whether a failed mount offers the reader a book to choose rather than ending with the
// error box: only when no book was named and none was found beside the program, in an
// interactive run that is no kiosk. A book that is there but does not mount is an error.
bool OffersBookChoice(const NoBookFacts& facts);

}  // namespace lumiread

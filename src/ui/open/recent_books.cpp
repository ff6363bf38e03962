/*
 * Keeps the recent-books list as two parallel vectors, paths_ and titles_, always changed together
 * so that index i of one matches index i of the other. Parse and Serialize map the list to and
 * from the tab-separated text file, and Add canonicalises a path before comparing it with the
 * stored entries. The load, save and record functions tie the list to its file on disk.
 */
#include "ui/open/recent_books.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line the file can hold and a later start can open.
bool IsStorablePath(std::string_view path) {
  // A path must start with '/' and hold no NUL, CR or LF, because each entry is one line of the
  // file.
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos &&
         path.find('\n') == std::string_view::npos && path.find('\r') == std::string_view::npos &&
         IsUtf8(path);
}

// The file a path names, links resolved as far as it exists, for comparing entries.
std::string CanonicalPath(std::string_view path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  // A path that cannot be made absolute is used as given; when weakly_canonical fails, the
  // lexically normalised absolute path is compared instead.
  if (error) absolute = std::filesystem::path(path);
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  if (error) canonical = absolute.lexically_normal();
  return canonical.string();
}

// A title as one line of UTF-8 without tabs; empty when it is no UTF-8.
std::string StorableTitle(std::string_view title) {
  if (!IsUtf8(title)) return {};
  std::string line(title);
  for (char& c : line) {
    // Tabs become blanks too, because Parse splits a line at its last tab and a tab left in a
    // title would cut it short.
    if (c == '\t' || c == '\n' || c == '\r' || c == '\0') c = ' ';
  }
  return line;
}

}  // namespace

RecentBooks RecentBooks::Parse(std::string_view text) {
  RecentBooks books;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty() && books.paths_.size() < kMaxBooks) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack '\n': with end at npos, the whole rest of the text is taken and
    // removed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string_view title;
    // The split is at the last tab, so a path holding tabs survives: "/a\tb\tTitle" gives the path
    // "/a\tb" and the title "Title".
    if (const size_t tab = line.rfind('\t'); tab != std::string_view::npos) {
      title = line.substr(tab + 1);
      line = line.substr(0, tab);
    }
    if (!IsStorablePath(line)) continue;
    // Repeats are found here by exact text, not by canonical path; Add is where entries naming one
    // file merge.
    if (std::find(books.paths_.begin(), books.paths_.end(), line) != books.paths_.end()) continue;
    books.paths_.emplace_back(line);
    books.titles_.push_back(StorableTitle(title));
  }
  return books;
}

std::string RecentBooks::Serialize() const {
  std::string text;
  for (size_t i = 0; i < paths_.size(); ++i) {
    text += paths_[i];
    // A tabbed path with no title still gets a trailing tab: "/a\tb" is written as "/a\tb\t", so
    // Parse splits at that last tab and keeps the whole path.
    if (!titles_[i].empty() || paths_[i].find('\t') != std::string::npos) text += '\t' + titles_[i];
    text += '\n';
  }
  return text;
}

void RecentBooks::Add(std::string_view path, std::string_view title) {
  std::string canonical = CanonicalPath(path);
  if (!IsStorablePath(canonical)) return;
  std::string kept = StorableTitle(title);
  // Walking backwards keeps the indices still to visit valid after each erase, and a stored
  // entry's title is kept when the new title is empty.
  for (size_t i = paths_.size(); i-- > 0;) {
    if (CanonicalPath(paths_[i]) != canonical) continue;
    if (kept.empty()) kept = titles_[i];
    paths_.erase(paths_.begin() + static_cast<ptrdiff_t>(i));
    titles_.erase(titles_.begin() + static_cast<ptrdiff_t>(i));
  }
  paths_.insert(paths_.begin(), std::move(canonical));
  titles_.insert(titles_.begin(), std::move(kept));
  if (paths_.size() > kMaxBooks) {
    paths_.resize(kMaxBooks);
    titles_.resize(kMaxBooks);
  }
}

std::string RecentBooks::TitleOf(const std::string& path) const {
  const auto found = std::find(paths_.begin(), paths_.end(), path);
  return found == paths_.end() ? std::string() : titles_[static_cast<size_t>(found - paths_.begin())];
}

void RecentBooks::DropMissing() {
  for (size_t i = paths_.size(); i-- > 0;) {
    std::error_code error;
    // An error from is_regular_file counts as missing, so an entry that cannot be checked is
    // dropped as well.
    if (std::filesystem::is_regular_file(paths_[i], error)) continue;
    paths_.erase(paths_.begin() + static_cast<ptrdiff_t>(i));
    titles_.erase(titles_.begin() + static_cast<ptrdiff_t>(i));
  }
}

std::string RecentBooksPath(const std::string& data_folder) { return data_folder + "recent-books.txt"; }

RecentBooks LoadRecentBooks(const std::string& path, FoldersError* error) {
  const FileBuffer bytes = ReadWholeFile(path, error);
  return bytes ? RecentBooks::Parse(bytes.view()) : RecentBooks();
}

bool SaveRecentBooks(const RecentBooks& books, const std::string& path) {
  const std::string text = books.Serialize();
  return WriteFileAtomically(path, text.data(), text.size());
}

bool RecordRecentBook(std::string_view book_path, const std::string& path, std::string_view title) {
  RecentBooks books = LoadRecentBooks(path);
  const std::string before = books.Serialize();
  books.Add(book_path, title);
  // Opening the newest book again, the usual start, costs no write.
  return books.Serialize() == before || SaveRecentBooks(books, path);
}

RecentBookLine DescribeRecentBook(std::string_view path) {
  // A slash at index 0 means the root: "/book.vfs" gives {"book.vfs", "/"}. A path with no slash
  // gives the whole path as the file name and an empty folder.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string(path), std::string()};
  return {std::string(path.substr(slash + 1)),
          slash == 0 ? std::string("/") : std::string(path.substr(0, slash))};
}

bool IsKioskStart(const CommandLine& command_line) {
  return command_line.no_title_bar || command_line.no_task_bar || command_line.no_menu ||
         command_line.turn_off_mode;
}

bool OffersBookChoice(const NoBookFacts& facts) {
  return !facts.book_named && facts.mount_error == VfsError::kNotFound && facts.interactive && !facts.kiosk;
}

}  // namespace lumiread

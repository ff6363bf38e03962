// A book as a tree of files in the form the archive holds them: read from a readable source folder
// (converting every file into the book's encodings, which is what "make" packs) or from a packed
// book (what "check" reads). Names are looked up without regard to letter case, as the player does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vfs/archive_key.h"

namespace lumiread {

enum class FindingLevel { kError, kWarning };

enum class FindingKind {
  kMissingFolder,  // a contents entry names a page folder the book lacks
  kBrokenLink,     // an inner:// address names no title
  kDeadMove,       // a go:// move that can never go anywhere from its entry
  kMissingFile,    // a file a page or settings file names is in none of its folders
  kCaseMismatch,   // a reference that differs from the stored name only in letter case
  kUnreachable,    // a page folder, page file or entry that nothing reaches
  kEncoding,       // a file not in the encoding its kind needs
  kUnknownKey,     // a settings key that looks like a misspelt known one
  kSource,         // a source folder that cannot be made into a book as it is
};

// "missing-folder", "broken-link", ...
const char* FindingKindName(FindingKind kind);
const char* FindingLevelName(FindingLevel level);

struct Finding {
  FindingLevel level = FindingLevel::kError;
  FindingKind kind = FindingKind::kSource;
  std::string path;    // a title path ("/Глава/Урок") or a file path
  std::string detail;  // what is wrong, for a person
};

bool HasErrors(const std::vector<Finding>& findings);

// One file or folder of the book.
struct BookNode {
  std::u16string name = {};  // as the archive stores it (lower-cased when made from a source folder)
  std::string spelled = {};  // UTF-8, as the author wrote it: the source file's name, or the stored name
  std::string origin = {};   // where it came from: the source file's path, or its archive path
  bool folder = false;
  std::map<std::u16string, BookNode> children = {};  // by lower-cased name
  std::string content = {};  // the bytes in the book's encodings (only of text files for a packed book)

  // The child of this folder whose name is equal ignoring case; null when there is none.
  const BookNode* Child(std::u16string_view name) const;
};

class BookImage {
 public:
  const BookNode& root() const { return root_; }
  BookNode& root() { return root_; }

  // The node at a path below from (null: the root): separators '/' and '\\', empty components
  // skipped, letter case ignored. Null when a component is missing or a file is passed through;
  // ".." is never followed.
  const BookNode* Find(std::u16string_view path, const BookNode* from = nullptr) const;

  // The number of files (not folders) and their total size.
  size_t FileCount() const;

 private:
  BookNode root_{.folder = true};
};

// The conversions of one source file into the book's encodings, by the ending of its name:
//   ".txt" (settings and contents): UTF-8 (an optional mark dropped) or UTF-16 with a mark, to
//          FF FE and UTF-16LE with CR LF line ends;
//   ".htm", ".html", ".inc": UTF-8 to windows-1251, unless the page declares a code page other
//          than windows-1251 (then as it is);
//   ".movie": the movie its description builds (the book file is named ".swf");
//   anything else: as it is.
struct ConvertedFile {
  std::string name;     // the book file's name (UTF-8)
  std::string content;  // in the book's encoding; a lossy conversion when problem is set
  // What stops the file from converting: "line 3: ..." for a person; empty when it converted.
  std::string problem;
  FindingKind kind = FindingKind::kEncoding;
};
ConvertedFile ConvertSourceFile(std::string_view name, std::string_view bytes);

// Reads a readable source folder into image, converting every file. Symbolic links and special
// files are skipped with a warning and never followed; names equal once lower-cased, names that
// are not UTF-8 and files that do not convert are errors. Every problem is added to findings
// with the file's path relative to the source; the image holds everything that could be read
// (lossy where a file did not convert). False when some file could not be made part of the book.
// progress (may be empty) is called after each file with the files done and the total.
bool ReadSourceBook(const std::string& source, BookImage* image, std::vector<Finding>* findings,
                    const std::function<void(size_t done, size_t total)>& progress = {});

// Reads a packed book (a .vfs file, the first volume of a set, or a program file with an appended
// archive) into image: the whole tree, and the contents of the files check reads (settings and
// pages). False, with a finding saying why, when it cannot be opened or a file is damaged.
bool ReadPackedBook(const std::string& path, const ArchiveKey& key, BookImage* image,
                    std::vector<Finding>* findings);

// The archive image of the book, every file in name order. False with a message (zlib or the
// random source failed).
bool PackBookImage(const BookImage& image, const ArchiveKey& key,
                   const std::function<void(uint64_t done, uint64_t total)>& progress, std::string* archive,
                   std::string* message);

}  // namespace lumiread

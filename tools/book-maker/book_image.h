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

#include "book-maker/findings.h"
#include "vfs/archive_key.h"

namespace lumiread {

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

// Reads a readable source folder into image, converting every file. Symbolic links and special
// files are skipped with a warning and never followed; names equal once lower-cased, names that
// are not UTF-8 and files that do not convert are errors. Every problem is added to findings
// with the file's path relative to the source; the image holds everything that could be read
// (lossy where a file did not convert). False when some file could not be made part of the book.
// progress (may be empty) is called after each file with the files done and the total. The file
// leave_out (the book being made, when it is written inside its own source) is passed over.
bool ReadSourceBook(const std::string& source, BookImage* image, std::vector<Finding>* findings,
                    const std::function<void(size_t done, size_t total)>& progress = {},
                    const std::string& leave_out = {});

// Reads a packed book (a .vfs file, the first volume of a set, or a program file with an appended
// archive) into image: the whole tree, and the contents of the files check reads (settings and
// pages); a damaged one is a finding and stays empty. False, with a finding saying why, when the
// archive cannot be opened.
bool ReadPackedBook(const std::string& path, const ArchiveKey& key, BookImage* image,
                    std::vector<Finding>* findings);

// The archive image of the book, every file in name order; the image's file contents move into
// it, so that a large book is not held twice. False with a message (zlib or the random source
// failed).
bool PackBookImage(BookImage image, const ArchiveKey& key,
                   const std::function<void(uint64_t done, uint64_t total)>& progress, std::string* archive,
                   std::string* message);

}  // namespace lumiread

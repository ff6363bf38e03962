// What make and check report: one finding names a place in the book and what is wrong there.
#pragma once

#include <string>
#include <vector>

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

}  // namespace lumiread

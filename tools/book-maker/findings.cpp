/*
 * Turns findings into the words that make and check print, and tells whether any finding is an
 * error.
 */
#include "book-maker/findings.h"

#include <algorithm>

namespace lumiread {

const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kMissingFolder:
      return "missing-folder";
    case FindingKind::kBrokenLink:
      return "broken-link";
    case FindingKind::kDeadMove:
      return "dead-move";
    case FindingKind::kMissingFile:
      return "missing-file";
    case FindingKind::kCaseMismatch:
      return "case-mismatch";
    case FindingKind::kUnreachable:
      return "unreachable";
    case FindingKind::kEncoding:
      return "encoding";
    case FindingKind::kUnknownKey:
      return "unknown-key";
    case FindingKind::kSource:
      // kSource, and any value outside the enumeration, falls through to "source" after the
      // switch.
      break;
  }
  return "source";
}

const char* FindingLevelName(FindingLevel level) {
  // Any level other than kError prints as "warning".
  return level == FindingLevel::kError ? "error" : "warning";
}

bool HasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.level == FindingLevel::kError; });
}

}  // namespace lumiread

/*
 * Turns a class error into words for a message. The code's overload maps each code to a fixed
 * phrase. The ClassError overload appends ": " and the detail, when there is one, to that phrase.
 */
#include "classroom/class_error.h"

namespace lumiread {

std::string DescribeClassError(ClassErrorCode code) {
  switch (code) {
    case ClassErrorCode::kNone:
      return "no error";
    case ClassErrorCode::kNoMemory:
      return "out of memory";
    case ClassErrorCode::kBadSettings:
      return "the class server's settings cannot be used";
    case ClassErrorCode::kUnsafePassword:
      return "the class password file may be read by others";
    case ClassErrorCode::kUnreachable:
      return "the class server cannot be reached";
    case ClassErrorCode::kConnectionLost:
      return "the connection to the class server broke";
    case ClassErrorCode::kTimedOut:
      return "the class server did not answer in time";
    case ClassErrorCode::kServerError:
      return "the class server refused a statement";
    case ClassErrorCode::kNewerSchema:
      return "the class database is of a later version than this program";
    case ClassErrorCode::kForeignSchema:
      return "the class database holds tables of another shape";
    case ClassErrorCode::kCannotReadJournal:
      return "the answer history cannot be read";
    case ClassErrorCode::kCannotWriteOffset:
      return "what was shipped cannot be noted";
    case ClassErrorCode::kStopped:
      return "stopped";
  }
  // Reached only for a value cast into ClassErrorCode that matches none of the cases above.
  return "unknown error";
}

std::string DescribeClassError(const ClassError& error) {
  std::string text = DescribeClassError(error.code);
  // An empty detail adds nothing, so a bare code reads as just its phrase, for example "stopped".
  if (!error.detail.empty()) text += ": " + error.detail;
  return text;
}

}  // namespace lumiread

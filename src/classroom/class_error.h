// Why a step of the classroom's shipping or report failed.
#pragma once

#include <string>
#include <utility>

namespace lumiread {

enum class ClassErrorCode {
  kNone = 0,
  kNoMemory,           // an allocation failed
  kBadSettings,        // the connection settings cannot be used as they are (detail says which)
  kUnsafePassword,     // the password file may be read by others, or is no regular file
  kUnreachable,        // no connection could be made: no server there, refused, a wrong password
  kConnectionLost,     // the connection broke during a statement
  kTimedOut,           // the server did not answer in time
  kServerError,        // a statement failed on the server (detail: the server's message)
  kNewerSchema,        // the database's tables are of a later version than this program knows
  kForeignSchema,      // the database holds tables or rows of another shape
  kCannotReadJournal,  // the answer history cannot be read
  kCannotWriteOffset,  // the file of what was shipped cannot be written
  kStopped,            // the wait was ended because the worker stops
};

struct ClassError {
  ClassErrorCode code = ClassErrorCode::kNone;
  std::string detail;  // the server's or the system's words, or what is wrong; may be empty
};

// Sets *error (when asked for) to code and detail.
inline void Fail(ClassError* error, ClassErrorCode code, std::string detail = {}) {
  if (error != nullptr) *error = {code, std::move(detail)};
}

// What the code means, in words for a message (the caller adds the detail).
std::string DescribeClassError(ClassErrorCode code);

// "what the code means: detail" (or without the detail when it has none).
std::string DescribeClassError(const ClassError& error);

}  // namespace lumiread

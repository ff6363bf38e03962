// Why a search operation failed, reported through a trailing SearchError* out-parameter.
#pragma once

#include <cstdint>

namespace lumiread {

enum class SearchError : uint8_t {
  kNone = 0,
  kDamaged = 1,      // a page's files could not be read from the archive
  kTooLarge = 2,     // a page, or a file its rules read, passed the page size limit
  kNoMemory = 3,     // memory ran out; says nothing about the book
  kCannotWrite = 4,  // the index could not be written to the cache folder or read back
  kBadQuery = 5,     // the query holds no word to search for
  kRebuilding = 6,   // the stored index failed and is being built again: ask again once it is ready
};

// A short lower-case description for messages ("damaged data"); the caller adds the subject.
const char* DescribeSearchError(SearchError error);

}  // namespace lumiread

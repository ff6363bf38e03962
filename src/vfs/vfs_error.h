// Why an archive operation failed, reported through a trailing VfsError* out-parameter.
// The values are the tools' exit codes.
#pragma once

#include <cstdint>

namespace lumiread {

enum class VfsError : uint16_t {
  kNone = 0,
  kNotArchive = 2,  // bad magic, or the directory cannot be read, inflated or verified
  kDamaged = 4,     // an entry's check value does not match, or its sizes are impossible
  kNotFound = 5,    // the archive file cannot be opened, or a path component does not exist
  kIsFolder = 6,    // the path names a folder, which has no content to read
  kNoMemory = 7,    // memory for the key schedule or a decoded entry could not be had; says nothing
                    // about the data
};

// A short lower-case description for messages ("damaged data"); the caller adds the subject.
const char* DescribeVfsError(VfsError error);

}  // namespace lumiread

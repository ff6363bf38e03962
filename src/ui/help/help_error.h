// Why a help file, or a page of it, could not be read.
#pragma once

#include <cstdint>

namespace lumiread {

enum class HelpError {
  kNotFound,     // no such file, or no such page in it
  kDamaged,      // not a help file that can be read safely, or its reading failed, crashed, hung or went
                 // past its limits
  kTooLarge,     // a page beyond kMaxHelpObject
  kOutOfMemory,  // says nothing about the file
  kNoReader,     // the help reader program is missing or could not be started
};

// Pages larger than this are not read: help pages are small, a hostile size field is not.
inline constexpr uint64_t kMaxHelpObject = 64u << 20;

// A short lower-case description ("damaged"); the caller adds the subject.
const char* DescribeHelpError(HelpError error);

// Sets *error (when asked for) to code.
inline void SetError(HelpError* error, HelpError code) {
  if (error != nullptr) *error = code;
}

}  // namespace lumiread

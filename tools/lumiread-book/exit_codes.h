// The exit statuses of lumiread-book's commands beyond 0 (done), kept in one place so that no
// two mean different things. 2 to 8 are the archive tools' and the page command's own.
#pragma once

namespace lumiread {

inline constexpr int kUsageError = 1;     // the command line cannot be used
inline constexpr int kNoIndex = 9;        // the search index cannot be built or read
inline constexpr int kNoSpeech = 10;      // the text cannot be spoken
inline constexpr int kCannotWrite = 11;   // the sound can be neither played nor written
inline constexpr int kServerFailed = 12;  // the class database cannot be reached, or refuses
inline constexpr int kOtherTables = 13;   // its tables are of a later version
inline constexpr int kFilesFailed = 14;   // the answer history cannot be read, or what was sent not noted

}  // namespace lumiread

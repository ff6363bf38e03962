// A book's marks for one reader: bookmarks of pages, marked passages of page text, the summary
// ("Конспект") the reader collects passage by passage, and the book's free notes; with the
// UTF-8 JSON file that keeps them (the format is described in README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

enum class MarksError {
  kNone = 0,
  kNoMemory,        // an allocation failed
  kDamaged,         // not JSON, or a marks file whose fields do not have their types
  kNotMarks,        // JSON, but not a marks file
  kOtherVersion,    // a marks file of another format version
  kNotFound,        // there is no such file
  kCannotRead,      // the system refused to open or read the file
  kCannotWrite,     // the file could not be replaced
  kCannotSetAside,  // a file that cannot be read as marks could not be renamed out of the way
  kTooLarge,        // a file of more than kMaxMarksFileSize bytes
  kTooManyMarks     // more than kMaxMarkCount marks, or as many summary entries
};

// What the code means, in words for a log line (the caller adds the subject); the limits
// are named.
std::string DescribeMarksError(MarksError code);

// Sets *error (when asked for) to code.
inline void Fail(MarksError* error, MarksError code) {
  if (error != nullptr) *error = code;
}

enum class MarkKind { kBookmark, kPassage };

struct Mark {
  MarkKind kind = MarkKind::kBookmark;
  std::u16string path;   // the page's title path
  std::u16string title;  // the page's title as the contents show it
  std::u16string text;   // a passage's selected text; empty for a bookmark
  std::u16string note;   // the reader's note; may be empty
  int64_t time = 0;      // when it was made, seconds since the epoch
  bool operator==(const Mark&) const = default;
};

// A passage added to the summary.
struct SummaryEntry {
  std::u16string path;
  std::u16string text;
  int64_t time = 0;
  bool operator==(const SummaryEntry&) const = default;
};

struct BookMarks {
  std::vector<Mark> marks;            // in the order they were made
  std::vector<SummaryEntry> summary;  // in the order they were added
  std::u16string notes;               // the book's free notes
  bool empty() const { return marks.empty() && summary.empty() && notes.empty(); }
  bool operator==(const BookMarks&) const = default;
};

// The file format's version this program reads and writes.
inline constexpr int kMarksFormatVersion = 1;

// The most a marks file holds: bytes, and marks (and summary entries, counted apart). Far
// beyond what a reader makes (a mark takes some two hundred bytes of the file), and small
// enough that a hostile file cannot take the memory and time of the window. A file past either
// is refused whole; nothing is merged or written that would make one.
inline constexpr size_t kMaxMarksFileSize = size_t{64} << 20;
inline constexpr size_t kMaxMarkCount = 200'000;

// The marks as the file's UTF-8 JSON text. Text that is not valid UTF-16 (a lone surrogate)
// is written with U+FFFD in its place. Empty when the marks would make a file past the limits
// (kTooManyMarks, kTooLarge) or memory runs out (kNoMemory).
std::string EncodeMarksFile(const BookMarks& marks, MarksError* error = nullptr);

// Reads a marks file's bytes into marks (replacing what it held). False, with marks left
// empty, for bytes that are not JSON or whose fields lack their types (kDamaged), JSON of
// something else (kNotMarks), a file of another version (kOtherVersion), a file past the
// limits (kTooLarge, kTooManyMarks) or no memory. Members the format does not know are
// ignored. Time and memory grow with the file's size, never faster.
bool DecodeMarksFile(std::string_view bytes, BookMarks& marks, MarksError* error = nullptr);

// Reads the file at path (kNotFound, kCannotRead when there is none or it cannot be read;
// kTooLarge before reading a file past the limit).
bool LoadMarksFile(const std::string& path, BookMarks& marks, MarksError* error = nullptr);
// Replaces the file at path atomically: a crash leaves the old file or the new one whole.
bool SaveMarksFile(const std::string& path, const BookMarks& marks, MarksError* error = nullptr);

// Adds to into the marks and summary entries of from that it lacks (the same kind, page and
// text), in from's order after its own; a note of from fills an empty note of the mark into
// already has. from's notes are appended after a blank line unless into's notes hold them
// already. Nothing of into is lost. Takes time in n log n of the marks and linear in the notes.
// False (kTooManyMarks), with into unchanged, when the marks or summary entries would pass
// kMaxMarkCount; kNoMemory likewise.
bool MergeMarks(BookMarks& into, const BookMarks& from, MarksError* error = nullptr);

}  // namespace lumiread

// The answer history of one book for one user: every answer of every run, appended to a
// journal file in the user's data folder, so that parents see more than the running program's log.
//
// File: a 12-byte header ("LRANSWER" and the format version, 32-bit little-endian), then one record
// per answer: the payload size (32-bit LE), a CRC-32 over those four size bytes and the payload
// (32-bit LE), the payload. Payload: the run's start time and the answer's time (signed 64-bit LE,
// seconds since the epoch), the page number (signed 32-bit LE), the page's title path (32-bit LE
// byte count, UTF-16LE), the stored answer text (32-bit LE byte count, 8-bit text as given).
// Records are only ever appended, each in one write, so a crash can leave only the last one torn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumiread {

struct HistoryRecord {
  std::time_t run_start = 0;  // the start of the run whose log recorded the answer
  std::time_t time = 0;       // arrival
  int32_t page = 0;           // the page's number in the table of contents
  std::u16string page_path;   // the page's title path
  std::string text;           // the stored answer text (8-bit, as the answer log keeps it)
  bool operator==(const HistoryRecord&) const = default;
};

enum class HistoryErrorCode {
  kNone = 0,
  kNoMemory,       // an allocation failed
  kNotJournal,     // the file does not start with the journal's header
  kOtherVersion,   // a journal of another format version
  kDamaged,        // a record before the last one fails its check or does not parse
  kTooLarge,       // a record larger than a journal holds
  kCannotRead,     // the system refused to read the file
  kCannotWrite,    // the system refused to create, append to or shorten the file
  kCannotSetAside  // a file that cannot be read as a journal could not be renamed out of the way
};

struct HistoryError {
  HistoryErrorCode code = HistoryErrorCode::kNone;
  std::string subject;  // the file concerned
};

// What the code means, in words for a message (the caller adds the subject).
std::string DescribeHistoryError(HistoryErrorCode code);

// The journal's extension after the book's file stem, in the user's data folder.
std::string AnswerJournalPath(const std::string& data_folder, const std::string& book_file_stem);

// The header and one record as appended; false with kTooLarge when the record exceeds a journal's limit.
std::vector<uint8_t> EncodeJournalHeader();
bool EncodeJournalRecord(const HistoryRecord& record, std::vector<uint8_t>& out,
                         HistoryError* error = nullptr);

struct JournalScan {
  std::vector<HistoryRecord> records;  // every record that checks, in file order
  size_t whole_size = 0;               // bytes up to the end of the last good record (header included)
  bool torn_tail = false;              // bytes after whole_size that a crash left of a last record
};

// Reads a journal's bytes. An empty file or a torn header is an empty journal. A torn last record
// (cut short, or failing its check with nothing after it, or zeros to the end) is dropped and
// reported in torn_tail. False for another version, no journal, or a damaged record with more after
// it; scan then holds the records before the damage.
bool ScanJournal(std::span<const uint8_t> bytes, JournalScan& scan, HistoryError* error = nullptr);

// A file that could not be read as a journal and was renamed so that a new one could start.
struct SetAsideJournal {
  HistoryErrorCode reason = HistoryErrorCode::kNone;  // kNotJournal, kOtherVersion or kDamaged
  std::string kept_as;                                // the file's new path
};

class AnswerJournal {
 public:
  // Reads the journal at path (a missing one is made by the first Append, so that a book never
  // answered leaves no file); a torn last record is cut off the file. A file that is not a
  // readable journal is renamed aside (set_aside() says why and where), and a new journal starts
  // with the records before the damage. Null when the path is not absolute, the file cannot be
  // read or shortened, or the bad file cannot be moved aside (then it is left as it is).
  static std::unique_ptr<AnswerJournal> Open(const std::string& path, HistoryError* error = nullptr);

  const std::string& path() const { return path_; }
  // The records found at open.
  const std::vector<HistoryRecord>& records() const { return records_; }
  const std::optional<SetAsideJournal>& set_aside() const { return set_aside_; }
  // Whether a torn last record was cut off at open.
  bool dropped_torn_tail() const { return dropped_torn_tail_; }

  // Appends the record to the file in one write (with the header when the file is new); false
  // when it cannot be written.
  bool Append(const HistoryRecord& record, HistoryError* error = nullptr);

 private:
  explicit AnswerJournal(std::string path) : path_(std::move(path)) {}

  std::string path_;
  std::vector<HistoryRecord> records_;
  std::optional<SetAsideJournal> set_aside_;
  bool dropped_torn_tail_ = false;
  bool appendable_ = true;  // false after a part of a record could not be taken back
};

}  // namespace lumiread

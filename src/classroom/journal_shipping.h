// One pass of shipping an answer journal to the class database: the records past the offset
// shipped before, in transactions of a few hundred, each record inserted under its key
// (machine, pupil, book, journal offset) unless the key is there already. A record the server
// holds with other content is left there as it is and told to the caller. The journal is only
// read: it stays the source of truth, whatever the server does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classroom/class_error.h"

namespace lumiread {

class ClassConnection;

// Where the answers come from.
struct ClassPlace {
  std::string machine;
  std::string class_name;
};

struct JournalSource {
  std::string journal_path;  // the answer history (stats/answer_journal.h)
  std::string pupil;
  std::string book;        // the archive's digest
  std::string book_title;  // for the report, so that it needs no book
};

struct ShipTally {
  size_t fresh = 0;  // records the server did not have
  size_t known = 0;  // records it had already, the same (a commit whose answer was lost)
  // The journal offsets of records the server holds under the same key with other content.
  std::vector<uint64_t> conflicting;
};

// Records per transaction: few enough that a broken connection costs little, many enough that
// the commits do not dominate.
inline constexpr size_t kShipBatch = 250;

// Ships what is left of the journal (nothing when it does not exist) and adds to tally what the
// committed transactions did. The offset file (ShippedOffsetPath) moves on after each commit.
// A damaged record ends what is shipped: the records before it go. False with
// kCannotReadJournal, kCannotWriteOffset, kNoMemory, or the connection's or the server's error
// (the open transaction is rolled back; what was committed stays, and the next pass goes on
// from there).
bool ShipJournal(ClassConnection& connection, const ClassPlace& place, const JournalSource& source,
                 ShipTally& tally, ClassError* error = nullptr);

}  // namespace lumiread

#include "classroom/journal_shipping.h"

#include <array>
#include <new>
#include <optional>
#include <span>

#include "classroom/class_connection.h"
#include "classroom/shipped_offset.h"
#include "folders/whole_file.h"
#include "stats/answer_journal.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr char kInsert[] = "lumiread_insert_answer";
constexpr std::string_view kInsertSql =
    "WITH inserted AS (INSERT INTO lumiread.answers (machine, pupil, book, journal_offset, class, run_start,"
    " answered_at, page, title_path, answer) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
    " ON CONFLICT DO NOTHING RETURNING 1) SELECT count(*) FROM inserted";
// Asked only when the insert found the key taken. A statement of its own, so that it sees a row
// another session committed while the insert waited for it.
constexpr char kSame[] = "lumiread_same_answer";
constexpr std::string_view kSameSql =
    "SELECT run_start = $5::bigint AND answered_at = $6::bigint AND page = $7::integer AND title_path = $8"
    " AND answer = $9::bytea FROM lumiread.answers"
    " WHERE machine = $1 AND pupil = $2 AND book = $3 AND journal_offset = $4::bigint";
constexpr std::string_view kBookSql =
    "INSERT INTO lumiread.books (book, title) VALUES ($1, $2) ON CONFLICT DO NOTHING";

// A record as it lies in the journal: where it starts and ends, and its check value.
struct Placed {
  const HistoryRecord* record;
  uint64_t start;
  uint64_t end;
  uint32_t check;
};

// A journal's records are encoded exactly as they were read (ScanJournal takes only records
// whose fields fill them), so encoding them again gives each one's place and check value.
std::vector<Placed> PlaceRecords(const std::vector<HistoryRecord>& records) {
  std::vector<Placed> placed;
  placed.reserve(records.size());
  uint64_t position = EncodeJournalHeader().size();
  std::vector<uint8_t> bytes;
  for (const HistoryRecord& record : records) {
    bytes.clear();
    EncodeJournalRecord(record, bytes);
    const uint32_t check = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                           static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    placed.push_back({&record, position, position + bytes.size(), check});
    position += bytes.size();
  }
  return placed;
}

// The first record not yet shipped to this target: after the one the offset file names, when
// the journal still holds it there; else the first.
size_t FirstUnshipped(const std::vector<Placed>& placed, const std::optional<ShippedOffset>& shipped,
                      const std::string& target) {
  if (!shipped || shipped->target != target) return 0;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].end == shipped->offset) return placed[i].check == shipped->check ? i + 1 : 0;
  }
  return 0;
}

// Text the server takes: UTF-8 without NULs, which a text value cannot hold.
std::string ServerText(const std::u16string& text) {
  std::string utf8 = Utf16ToUtf8(text);
  std::string out;
  for (char c : utf8) {
    if (c == '\0') {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
  }
  return out;
}

class BatchShipper {
 public:
  BatchShipper(ClassConnection& connection, const ClassPlace& place, const JournalSource& source)
      : connection_(connection), place_(place), source_(source) {}

  // Inserts the records in one transaction; adds to tally once it is committed.
  bool Ship(std::span<const Placed> batch, ShipTally& tally, ClassError* error) {
    ShipTally done;
    if (!Run("BEGIN", error)) return false;
    for (const Placed& placed : batch) {
      if (!Insert(placed, done, error)) {
        if (!connection_.broken()) Run("ROLLBACK", nullptr);
        return false;
      }
    }
    if (!Run("COMMIT", error)) return false;
    tally.fresh += done.fresh;
    tally.known += done.known;
    tally.conflicting.insert(tally.conflicting.end(), done.conflicting.begin(), done.conflicting.end());
    return true;
  }

 private:
  bool Run(std::string_view sql, ClassError* error) { return connection_.Run(sql, {}, error).has_value(); }

  bool Insert(const Placed& placed, ShipTally& done, ClassError* error) {
    const HistoryRecord& record = *placed.record;
    const std::array<SqlValue, 10> values = {{
        {place_.machine},
        {source_.pupil},
        {source_.book},
        {std::to_string(placed.start)},
        {place_.class_name},
        {std::to_string(static_cast<int64_t>(record.run_start))},
        {std::to_string(static_cast<int64_t>(record.time))},
        {std::to_string(record.page)},
        {ServerText(record.page_path)},
        {record.text, true},
    }};
    const std::optional<bool> fresh = Ask(kInsert, values, "1", "0", error);
    if (!fresh) return false;
    if (*fresh) {
      ++done.fresh;
      return true;
    }
    const std::array<SqlValue, 9> same_values = {values[0], values[1], values[2], values[3], values[5],
                                                 values[6], values[7], values[8], values[9]};
    const std::optional<bool> equal = Ask(kSame, same_values, "t", "f", error);
    if (!equal) return false;
    if (*equal) {
      ++done.known;
    } else {
      done.conflicting.push_back(placed.start);
    }
    return true;
  }

  // A prepared statement whose answer is one value, yes or no; anything else is a table of
  // another shape.
  std::optional<bool> Ask(const char* name, std::span<const SqlValue> values, std::string_view yes,
                          std::string_view no, ClassError* error) {
    const std::optional<SqlRows> rows = connection_.RunPrepared(name, values, error);
    if (!rows) return std::nullopt;
    if (rows->columns == 1 && rows->rows.size() == 1 && rows->rows[0][0]) {
      if (*rows->rows[0][0] == yes) return true;
      if (*rows->rows[0][0] == no) return false;
    }
    Fail(error, ClassErrorCode::kForeignSchema, "the server's answer to an insert has another shape");
    return std::nullopt;
  }

  ClassConnection& connection_;
  const ClassPlace& place_;
  const JournalSource& source_;
};

}  // namespace

bool ShipJournal(ClassConnection& connection, const ClassPlace& place, const JournalSource& source,
                 ShipTally& tally, ClassError* error) {
  try {
    FoldersError read_error = FoldersError::kNone;
    const FileBuffer bytes = ReadWholeFile(source.journal_path, &read_error);
    if (!bytes) {
      if (read_error == FoldersError::kNotFound) return true;  // no answer yet
      Fail(error,
           read_error == FoldersError::kNoMemory ? ClassErrorCode::kNoMemory
                                                 : ClassErrorCode::kCannotReadJournal,
           source.journal_path);
      return false;
    }
    // A journal damaged part-way still gives the records before the damage.
    JournalScan scan;
    HistoryError scan_error;
    if (!ScanJournal(std::span<const uint8_t>(bytes.data(), bytes.size()), scan, &scan_error) &&
        scan_error.code == HistoryErrorCode::kNoMemory) {
      Fail(error, ClassErrorCode::kNoMemory);
      return false;
    }
    const std::vector<Placed> placed = PlaceRecords(scan.records);
    const std::string target =
        ShippingTarget(connection.ServerIdentity(), place.machine, source.pupil, source.book);
    const std::string offset_path = ShippedOffsetPath(source.journal_path);
    size_t next = FirstUnshipped(placed, ReadShippedOffset(offset_path), target);
    if (next == placed.size()) return true;

    if (!connection.Prepare(kInsert, kInsertSql, 10, error) || !connection.Prepare(kSame, kSameSql, 9, error))
      return false;
    const std::array<SqlValue, 2> book = {{{source.book}, {ServerText(Utf8ToUtf16(source.book_title))}}};
    if (!connection.Run(kBookSql, book, error)) return false;
    BatchShipper shipper(connection, place, source);
    while (next < placed.size()) {
      const size_t count = std::min(kShipBatch, placed.size() - next);
      const std::span<const Placed> batch(placed.data() + next, count);
      if (!shipper.Ship(batch, tally, error)) return false;
      next += count;
      const Placed& last = batch.back();
      if (!WriteShippedOffset(offset_path, {target, last.end, last.check})) {
        Fail(error, ClassErrorCode::kCannotWriteOffset, offset_path);
        return false;
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    Fail(error, ClassErrorCode::kNoMemory);
    return false;
  }
}

}  // namespace lumiread

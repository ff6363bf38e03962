#include "stats/answer_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "folders/whole_file.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr char kMagic[8] = {'L', 'R', 'A', 'N', 'S', 'W', 'E', 'R'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = sizeof kMagic + 4;
constexpr size_t kRecordHeaderSize = 8;
// Far above any answer text; a size beyond it is a broken size field, not a record.
constexpr uint32_t kMaxPayload = 1 << 20;
// Run start, time, page, path size, text size.
constexpr size_t kFixedPayload = 8 + 8 + 4 + 4 + 4;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutI64(std::vector<uint8_t>& out, int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int64_t GetI64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  return static_cast<int64_t>(bits);
}

// The check covers the size field too, so that a size that changed cannot pass with its payload.
uint32_t RecordCheck(const uint8_t* size_field, const uint8_t* payload, uint32_t payload_size) {
  uLong crc = crc32(0L, size_field, 4);
  return static_cast<uint32_t>(crc32(crc, payload, payload_size));
}

bool AllZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// A record's payload; false when its fields do not fill it exactly.
bool ParsePayload(std::span<const uint8_t> payload, HistoryRecord& record) {
  if (payload.size() < kFixedPayload) return false;
  const uint8_t* p = payload.data();
  record.run_start = static_cast<std::time_t>(GetI64(p));
  record.time = static_cast<std::time_t>(GetI64(p + 8));
  record.page = static_cast<int32_t>(GetU32(p + 16));
  const size_t path_size = GetU32(p + 20);
  size_t rest = payload.size() - 24;
  if (path_size % 2 != 0 || path_size > rest - 4) return false;
  record.page_path = DecodeUtf16Le(p + 24, path_size);
  rest -= path_size + 4;
  const uint8_t* text_field = p + 24 + path_size;
  const size_t text_size = GetU32(text_field);
  if (text_size != rest) return false;
  record.text.assign(reinterpret_cast<const char*>(text_field + 4), text_size);
  return true;
}

void Fail(HistoryError* error, HistoryErrorCode code, const std::string& subject = {}) {
  if (error != nullptr) *error = {code, subject};
}

std::optional<std::vector<uint8_t>> EncodeJournal(const std::vector<HistoryRecord>& records) {
  std::vector<uint8_t> bytes = EncodeJournalHeader();
  for (const HistoryRecord& record : records) {
    if (!EncodeJournalRecord(record, bytes)) return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string DescribeHistoryError(HistoryErrorCode code) {
  switch (code) {
    case HistoryErrorCode::kNone:
      return "no error";
    case HistoryErrorCode::kNoMemory:
      return "out of memory";
    case HistoryErrorCode::kNotJournal:
      return "not an answer history";
    case HistoryErrorCode::kOtherVersion:
      return "an answer history of another version";
    case HistoryErrorCode::kDamaged:
      return "a damaged answer history";
    case HistoryErrorCode::kTooLarge:
      return "an answer too large for the history";
    case HistoryErrorCode::kCannotRead:
      return "cannot be read";
    case HistoryErrorCode::kCannotWrite:
      return "cannot be written";
    case HistoryErrorCode::kCannotSetAside:
      return "cannot be renamed out of the way";
  }
  return "unknown error";
}

std::string AnswerJournalPath(const std::string& data_folder, const std::string& book_file_stem) {
  return data_folder + book_file_stem + ".answers";
}

std::vector<uint8_t> EncodeJournalHeader() {
  std::vector<uint8_t> header(kMagic, kMagic + sizeof kMagic);
  PutU32(header, kVersion);
  return header;
}

bool EncodeJournalRecord(const HistoryRecord& record, std::vector<uint8_t>& out, HistoryError* error) {
  const std::string path = EncodeUtf16Le(record.page_path);
  const size_t payload_size = kFixedPayload + path.size() + record.text.size();
  if (payload_size > kMaxPayload) {
    Fail(error, HistoryErrorCode::kTooLarge);
    return false;
  }
  const size_t start = out.size();
  PutU32(out, static_cast<uint32_t>(payload_size));
  PutU32(out, 0);  // the check, once the payload is in place
  PutI64(out, record.run_start);
  PutI64(out, record.time);
  PutU32(out, static_cast<uint32_t>(record.page));
  PutU32(out, static_cast<uint32_t>(path.size()));
  out.insert(out.end(), path.begin(), path.end());
  PutU32(out, static_cast<uint32_t>(record.text.size()));
  out.insert(out.end(), record.text.begin(), record.text.end());
  const uint32_t check = RecordCheck(out.data() + start, out.data() + start + kRecordHeaderSize,
                                     static_cast<uint32_t>(payload_size));
  for (int i = 0; i < 4; ++i) out[start + 4 + i] = static_cast<uint8_t>(check >> (8 * i));
  return true;
}

bool ScanJournal(std::span<const uint8_t> bytes, JournalScan& scan, HistoryError* error) {
  scan = JournalScan{};
  const std::vector<uint8_t> header = EncodeJournalHeader();
  if (bytes.size() < kHeaderSize) {
    // A crash while the file was being made leaves part of the header, or zeros.
    if (AllZero(bytes) || std::equal(bytes.begin(), bytes.end(), header.begin())) {
      scan.torn_tail = !bytes.empty();
      return true;
    }
    Fail(error, HistoryErrorCode::kNotJournal);
    return false;
  }
  if (!std::equal(header.begin(), header.begin() + sizeof kMagic, bytes.begin())) {
    if (AllZero(bytes)) {
      scan.torn_tail = true;
      return true;
    }
    Fail(error, HistoryErrorCode::kNotJournal);
    return false;
  }
  if (GetU32(bytes.data() + sizeof kMagic) != kVersion) {
    Fail(error, HistoryErrorCode::kOtherVersion);
    return false;
  }
  size_t pos = kHeaderSize;
  scan.whole_size = pos;
  try {
    while (pos < bytes.size()) {
      const std::span<const uint8_t> rest = bytes.subspan(pos);
      // A short rest or zeros to the end are what an append cut short by a crash leaves.
      if (rest.size() < kRecordHeaderSize || AllZero(rest)) {
        scan.torn_tail = true;
        return true;
      }
      const uint32_t payload_size = GetU32(rest.data());
      if (payload_size > kMaxPayload) break;
      if (rest.size() - kRecordHeaderSize < payload_size) {
        scan.torn_tail = true;
        return true;
      }
      const std::span<const uint8_t> payload = rest.subspan(kRecordHeaderSize, payload_size);
      const std::span<const uint8_t> after = rest.subspan(kRecordHeaderSize + payload_size);
      if (RecordCheck(rest.data(), payload.data(), payload_size) != GetU32(rest.data() + 4)) {
        if (!AllZero(after)) break;
        scan.torn_tail = true;
        return true;
      }
      HistoryRecord record;
      if (!ParsePayload(payload, record)) break;
      scan.records.push_back(std::move(record));
      pos += kRecordHeaderSize + payload_size;
      scan.whole_size = pos;
    }
  } catch (const std::bad_alloc&) {
    Fail(error, HistoryErrorCode::kNoMemory);
    return false;
  }
  if (pos == bytes.size()) return true;
  Fail(error, HistoryErrorCode::kDamaged);
  return false;
}

std::unique_ptr<AnswerJournal> AnswerJournal::Open(const std::string& path, HistoryError* error) {
  // Every file of the program belongs in one of its folders: a relative path means the data
  // folder is missing, and the journal must not land in the working folder.
  if (!path.starts_with('/')) {
    Fail(error, HistoryErrorCode::kCannotWrite, path);
    return nullptr;
  }
  std::unique_ptr<AnswerJournal> journal(new AnswerJournal(path));
  FoldersError read_error = FoldersError::kNone;
  const FileBuffer bytes = ReadWholeFile(path, &read_error);
  if (!bytes) {
    if (read_error == FoldersError::kNoMemory) {
      Fail(error, HistoryErrorCode::kNoMemory, path);
      return nullptr;
    }
    if (read_error != FoldersError::kNotFound) {
      Fail(error, HistoryErrorCode::kCannotRead, path);
      return nullptr;
    }
    return journal;  // made by the first answer
  }

  JournalScan scan;
  HistoryError scan_error;
  if (ScanJournal(std::span<const uint8_t>(bytes.data(), bytes.size()), scan, &scan_error)) {
    bool written = true;
    if (scan.torn_tail) {
      written = ::truncate(path.c_str(), static_cast<off_t>(scan.whole_size)) == 0;
    }
    if (!written) {
      Fail(error, HistoryErrorCode::kCannotWrite, path);
      return nullptr;
    }
    journal->records_ = std::move(scan.records);
    journal->dropped_torn_tail_ = scan.torn_tail;
    return journal;
  }
  if (scan_error.code == HistoryErrorCode::kNoMemory) {
    Fail(error, HistoryErrorCode::kNoMemory, path);
    return nullptr;
  }

  // Nothing of a file that cannot be read is lost: it moves aside whole, and the records before
  // the damage go on in the new journal.
  const std::optional<std::string> aside = SetFileAside(path);
  if (!aside) {
    Fail(error, HistoryErrorCode::kCannotSetAside, path);
    return nullptr;
  }
  journal->set_aside_ = SetAsideJournal{scan_error.code, *aside};
  const std::optional<std::vector<uint8_t>> fresh = EncodeJournal(scan.records);
  if (!fresh || !WriteNewFile(path, fresh->data(), fresh->size())) {
    Fail(error, HistoryErrorCode::kCannotWrite, path);
    return nullptr;
  }
  journal->records_ = std::move(scan.records);
  return journal;
}

bool AnswerJournal::Append(const HistoryRecord& record, HistoryError* error) {
  std::vector<uint8_t> bytes;
  if (!EncodeJournalRecord(record, bytes, error)) return false;
  if (!appendable_) {
    Fail(error, HistoryErrorCode::kCannotWrite, path_);
    return false;
  }
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    Fail(error, HistoryErrorCode::kCannotWrite, path_);
    return false;
  }
  if (info.st_size == 0) {
    // A new journal: its header goes in the same write as its first record.
    const std::vector<uint8_t> header = EncodeJournalHeader();
    bytes.insert(bytes.begin(), header.begin(), header.end());
  }
  // One write: an append that a crash cuts short can only tear this last record.
  ssize_t written;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  const bool complete = written == static_cast<ssize_t>(bytes.size());
  if (!complete && written > 0) {
    // A short write (a full disk): take the part back, so that the next record follows a whole
    // one; when that fails too, nothing more is appended in this run (the next open drops the part).
    appendable_ = ::ftruncate(fd, info.st_size) == 0;
  }
  ::close(fd);
  if (!complete) Fail(error, HistoryErrorCode::kCannotWrite, path_);
  return complete;
}

}  // namespace lumiread

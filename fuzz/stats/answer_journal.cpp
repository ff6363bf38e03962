// The answer history journal from arbitrary bytes: nothing may crash, the whole part never runs
// past the input, and the records taken from it encode to a journal that reads back the same.
#include "stats/answer_journal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumiread::JournalScan scan;
  lumiread::ScanJournal(std::span<const uint8_t>(data, size), scan);
  if (scan.whole_size > size) std::abort();
  std::vector<uint8_t> bytes = lumiread::EncodeJournalHeader();
  for (const lumiread::HistoryRecord& record : scan.records) {
    if (!lumiread::EncodeJournalRecord(record, bytes)) std::abort();
  }
  lumiread::JournalScan again;
  if (!lumiread::ScanJournal(bytes, again) || again.records != scan.records || again.torn_tail ||
      again.whole_size != bytes.size()) {
    std::abort();
  }
  return 0;
}

// The classroom's own files from arbitrary bytes: the note of what was shipped is read back only
// as it is written; every name the pupils' list keeps is a pupil name that makes one folder
// name; and a journal's records encode again to exactly the bytes they were read from, which is
// how shipping finds where each record starts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "app/settings_store.h"
#include "classroom/pupils.h"
#include "classroom/shipped_offset.h"
#include "stats/answer_journal.h"
#include "text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<ShippedOffset> offset = ParseShippedOffset(text)) {
    if (EncodeShippedOffset(*offset) != text) std::abort();
  }

  SettingsStore config;
  config.Set(u"pupils", Utf8ToUtf16(text));
  for (const std::string& name : ReadPupils(config)) {
    if (!IsPupilName(name)) std::abort();
    const std::string folder = PupilFolder("/data/", name);
    if (!folder.starts_with("/data/pupils/") || folder.find('/', 13) != folder.size() - 1) std::abort();
  }

  JournalScan scan;
  ScanJournal(std::span<const uint8_t>(data, size), scan);
  if (!scan.records.empty()) {
    std::vector<uint8_t> bytes = EncodeJournalHeader();
    for (const HistoryRecord& record : scan.records) EncodeJournalRecord(record, bytes);
    if (bytes.size() != scan.whole_size || std::memcmp(bytes.data(), data, bytes.size()) != 0) std::abort();
  }
  return 0;
}

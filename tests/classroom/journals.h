// Answer histories of simulated pupils, written as the player writes them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "stats/answer_journal.h"

namespace lumiread::testing {

// count answers of one pupil: exercises 1 to 10 of two chapters, right and wrong by turns with
// seed, a second apart from the start.
inline std::vector<HistoryRecord> PupilAnswers(int seed, int count, std::time_t start = 1700000000) {
  std::vector<HistoryRecord> records;
  for (int i = 0; i < count; ++i) {
    const int exercise = i % 10 + 1;
    const bool right = (i + seed) % 3 != 0;
    HistoryRecord& r = records.emplace_back();
    r.run_start = start;
    r.time = start + i;
    r.page = exercise;
    r.page_path = (exercise <= 5 ? u"Сложение/Задание " : u"Вычитание/Задание ") +
                  std::u16string(1, static_cast<char16_t>(u'0' + exercise % 10));
    r.text = std::string(right ? "Type=right" : "Type=wrong") + "&Text=" + std::to_string(exercise) + "+" +
             std::to_string(seed) + "&Enter=" + std::to_string(i);
  }
  return records;
}

inline std::vector<uint8_t> JournalBytes(const std::vector<HistoryRecord>& records) {
  std::vector<uint8_t> bytes = EncodeJournalHeader();
  for (const HistoryRecord& record : records) EncodeJournalRecord(record, bytes);
  return bytes;
}

inline void WriteJournal(const std::string& path, const std::vector<HistoryRecord>& records) {
  const std::vector<uint8_t> bytes = JournalBytes(records);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FileContent(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace lumiread::testing

// answer_journal-seeds DIR: writes the seed corpus of the answer_journal fuzz target: a whole
// journal, one with a torn last record, one damaged in the middle and one of another version.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "stats/answer_journal.h"

int main(int argc, char** argv) {
  using lumiread::HistoryRecord;
  if (argc != 2) {
    std::fprintf(stderr, "usage: answer_journal-seeds DIR\n");
    return 1;
  }
  std::vector<uint8_t> whole = lumiread::EncodeJournalHeader();
  const HistoryRecord records[] = {
      {1700000000, 1700000060, 7, u"/Сложение/Прибавляем один", "Type=wrong&Text=2 + 1&Answer=3&Enter=4"},
      {1700000000, 1700000070, 7, u"/Сложение/Прибавляем один", "Type=right&Text=2 + 1&Answer=3&Enter=3"},
      {1700090000, 1700090030, 9, u"/Проверь себя", "Type=kontrol"},
  };
  for (const HistoryRecord& record : records) lumiread::EncodeJournalRecord(record, whole);
  std::vector<uint8_t> torn(whole.begin(), whole.end() - 5);
  std::vector<uint8_t> damaged = whole;
  damaged[40] ^= 0x20;
  std::vector<uint8_t> other_version = whole;
  other_version[8] = 2;
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
  } seeds[] = {{"whole", whole}, {"torn", torn}, {"damaged", damaged}, {"other-version", other_version}};
  for (const auto& seed : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    if (!out) return 1;
  }
  return 0;
}

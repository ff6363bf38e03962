// class_files-seeds DIR: writes the journal seed of the class_files fuzz target (its text seeds
// are fuzz/corpus/class_files): answers of a simulated pupil with a title path and a text that
// hold every kind of byte.
#include <cstdio>
#include <string>

#include "classroom/journals.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: class_files-seeds DIR\n");
    return 1;
  }
  std::vector<lumiread::HistoryRecord> records = lumiread::testing::PupilAnswers(0, 4);
  records[1].page_path = std::u16string(u"Глава/\0\xD800 лишнее", 15);
  records[2].text = std::string("Type=right&Enter=\x00\xFF\xC0", 20);
  lumiread::testing::WriteJournal(std::string(argv[1]) + "/journal", records);
  return 0;
}

// The marks file from arbitrary bytes: nothing may crash, the bytes read as the first, plain
// reader read them (the same marks or the same reason), a refused file leaves no marks, the marks
// taken from a file save to one that reads back the same, and merging them into a part of
// themselves gives what the first, plain merge gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "marks/book_marks.h"
#include "marks/reference_marks.h"

namespace {

// Every other mark and summary entry, and the first half of the notes.
lumiread::BookMarks PartOf(const lumiread::BookMarks& marks) {
  lumiread::BookMarks part;
  for (size_t i = 0; i < marks.marks.size(); i += 2) part.marks.push_back(marks.marks[i]);
  for (size_t i = 1; i < marks.summary.size(); i += 2) part.summary.push_back(marks.summary[i]);
  part.notes = marks.notes.substr(0, marks.notes.size() / 2);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lumiread::BookMarks marks;
  lumiread::BookMarks expected;
  lumiread::MarksError error = lumiread::MarksError::kNone;
  const bool read = lumiread::DecodeMarksFile(bytes, marks, &error);
  const lumiread::MarksError expected_error = lumiread::marks_reference::DecodeMarksFile(bytes, expected);
  if (marks != expected || read != (expected_error == lumiread::MarksError::kNone) ||
      (!read && error != expected_error)) {
    std::abort();
  }
  if (!read) return 0;
  const std::string saved = lumiread::EncodeMarksFile(marks);
  lumiread::BookMarks again;
  if (saved.empty() || !lumiread::DecodeMarksFile(saved, again) || again != marks) std::abort();

  lumiread::BookMarks merged = PartOf(marks);
  lumiread::BookMarks expected_merge = merged;
  lumiread::marks_reference::MergeMarks(expected_merge, marks);
  if (!lumiread::MergeMarks(merged, marks) || merged != expected_merge) std::abort();
  return 0;
}

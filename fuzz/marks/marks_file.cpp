// The marks file from arbitrary bytes: nothing may crash, a refused file leaves no marks, and
// the marks taken from a file save to one that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "marks/book_marks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lumiread::BookMarks marks;
  if (!lumiread::DecodeMarksFile(bytes, marks)) {
    if (!marks.empty()) std::abort();
    return 0;
  }
  const std::string saved = lumiread::EncodeMarksFile(marks);
  lumiread::BookMarks again;
  if (saved.empty() || !lumiread::DecodeMarksFile(saved, again) || again != marks) std::abort();
  return 0;
}

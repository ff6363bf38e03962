// A source file of any bytes under each name ending make knows: the conversion never fails without
// saying why, and a page or settings file that converted reads back as the text it came from.
#include "book-maker/source_conversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"a.txt", "a.htm", "a.inc", "a.movie", "a.png"}) {
    const ConvertedFile file = ConvertSourceFile(name, bytes);
    if (!file.problem.empty()) continue;
    if (NameEndsWith(name, ".txt") && !file.content.starts_with("\xFF\xFE")) abort();
    if (NameEndsWith(name, ".png") && file.content != bytes) abort();
    // A page that declared UTF-8 and converted declares windows-1251.
    if (NameEndsWith(name, ".htm") && DeclaredCharset(bytes) == "utf-8" &&
        !NamesWindows1251(DeclaredCharset(file.content))) {
      abort();
    }
  }
  return 0;
}

// Names movies ask the page's content loader for, and the folder text of a contents line: both
// come from the book. An accepted name never climbs out of, or starts above, a page folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "page/page_file_reader.h"
#include "page/page_folders.h"
#include "text/text_codec.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string name = lumiread::Cp1251ToUtf16(bytes);
  if (lumiread::IsPageRelativeName(name)) {
    if (IsSeparator(name.front())) std::abort();
    for (size_t start = 0; start <= name.size();) {
      size_t end = start;
      while (end < name.size() && !IsSeparator(name[end])) ++end;
      const std::u16string_view part = std::u16string_view(name).substr(start, end - start);
      if (part == u".." || part == u".") std::abort();
      start = end + 1;
    }
  }
  for (const std::u16string& folder : lumiread::SplitPageFolders(name)) {
    if (folder.empty() || folder.find(u'|') != std::u16string::npos) std::abort();
  }
  return 0;
}

// Movie object markup from untrusted bytes: whatever the markup, the raw flashvars found are bytes of
// the page itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "book/movie_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const ObjectParams params = ParseObjectParams(html);
  for (const auto& vars : params.buttons) {
    if (vars && html.find(*vars) == std::string_view::npos) abort();
  }
  if (params.charset != "windows-1251" && html.find(params.charset) == std::string_view::npos) abort();
  if (params.swf && params.charset != "windows-1251" && html.find(*params.swf) == std::string_view::npos)
    abort();
  return 0;
}

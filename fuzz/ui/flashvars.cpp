// Flashvars from arbitrary bytes, read as a movie gets them: every name and value is at most
// as long as its field (a byte gives at most one UTF-16 unit), and no field gives two pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/web/escaped_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiread;
  const std::string_view flashvars(reinterpret_cast<const char*>(data), size);
  size_t fields = 1;
  for (char c : flashvars) fields += c == '&' ? 1 : 0;
  size_t units = 0;
  const auto pairs = ReadFlashvars(flashvars);
  for (const auto& [name, value] : pairs) units += name.size() + value.size();
  if (pairs.size() > fields || units > size) std::abort();
  return 0;
}

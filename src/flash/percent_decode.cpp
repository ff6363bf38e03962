#include "flash/percent_decode.h"

namespace lumiread {
namespace {

// Movies write upper-case escapes; anything else counts as 0 rather than failing the request.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 0;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && text.size() - i > 2) {
      decoded.push_back(static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2])));
      i += 3;
    } else {
      decoded.push_back(text[i]);
      ++i;
    }
  }
  return decoded;
}

}  // namespace lumiread

#include "ui/views/colour_text.h"

namespace lumiread {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

uint32_t ReadColourText(std::u16string_view text) {
  uint32_t colour = 0;
  int digits = 0;
  for (const char16_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) continue;
    colour = colour << 4 | static_cast<uint32_t>(digit);
    if (++digits == 6) return colour;
  }
  return colour << (4 * (6 - digits));
}

}  // namespace lumiread

/*
 * Shifts each hex digit into the low four bits, then left-aligns a short run: "#1A" builds 0x1A,
 * and the shift of 16 gives 0x1A0000.
 */
#include "ui/views/colour_text.h"

#include "text/decimal_text.h"

namespace lumiread {
uint32_t ReadColourText(std::u16string_view text) {
  uint32_t colour = 0;
  int digits = 0;
  for (const char16_t c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) continue;
    colour = colour << 4 | static_cast<uint32_t>(digit);
    if (++digits == 6) return colour;
  }
  return colour << (4 * (6 - digits));
}

}  // namespace lumiread

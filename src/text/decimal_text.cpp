/*
 * Parses decimal numbers with saturation to the int range, and single hex digits.
 */
#include "text/decimal_text.h"

#include <climits>
#include <cstdint>

namespace lumiread {

int ReadDecimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Accumulate the magnitude in 64 bits and stop growing once past the int range.
  constexpr int64_t kLimit = int64_t{INT_MAX} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Once magnitude passes kLimit it stops growing, so it stays below kLimit * 10 + 10 and never
    // overflows 64 bits.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - u'0');
  }
  // "-2147483648" gives magnitude 2147483648, equal to kLimit, so INT_MIN.
  if (negative) return magnitude >= kLimit ? INT_MIN : static_cast<int>(-magnitude);
  return magnitude >= INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace lumiread

// Reading a number the way settings values and command-line options are read.
#pragma once

#include <string_view>

namespace lumiread {

// Leading blanks (space, TAB, LF, VT, FF, CR) are skipped, then an optional sign and
// the decimal digits up to the first non-digit are read; no digits give 0. A value
// beyond the int range is clamped to INT_MIN or INT_MAX.
int ReadDecimal(std::u16string_view text);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char16_t c);

}  // namespace lumiread

// Letter case of UTF-16 text: archive names, paths and contents titles are compared
// after lowering, and books are mostly Russian and Ukrainian.
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

// The Unicode simple lower-case mapping of one UTF-16 unit; surrogates and units whose
// lower case lies outside the 16-bit range are kept as they are.
char16_t LowerCaseChar(char16_t c);

// Every unit lowered, so a text keeps its length in units.
std::u16string LowerCase(std::u16string_view text);
void LowerUtf16(std::u16string& text);

}  // namespace lumiread

// Colours as books write them: hexadecimal digits for red, green and blue.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumiread {

// 0xRRGGBB from the first six hexadecimal digits of text; every other character (a
// leading '#', blanks) is skipped. Missing digits count as 0, so "#FFF" is 0xFFF000.
uint32_t ReadColourText(std::u16string_view text);

}  // namespace lumiread

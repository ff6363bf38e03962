// The decoding of percent escapes in the URLs a movie requests.
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

// "%" followed by two characters becomes one byte; each character gives its half as "0"-"9" give
// 0-9 and "A"-"F" give 10-15, every other character (lower-case letters included) gives 0. A "%"
// with fewer than two characters after it stays as it is, and "+" is not a space.
std::string PercentDecode(std::string_view text);

}  // namespace lumiread

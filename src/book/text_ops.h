// Small UTF-16 text operations for titles and addresses.
#pragma once

#include <string>
#include <string_view>

#include "text/case_fold.h"

namespace lumiread {

// Whether text begins with prefix, ignoring the case of ASCII letters (prefix is ASCII).
bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view prefix);

// Every occurrence of from (non-empty) replaced by to, scanning once from left to right.
std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to);

}  // namespace lumiread

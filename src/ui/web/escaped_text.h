// Percent-escaped text that books and pages hand on: the flashvars a movie starts with and the
// addresses the browser engine escaped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumiread {

// The names and values of 8-bit flashvars "a=1&b=2", in order, as the movie gets them: each
// "&"-separated field is cut at its first "=", '+' becomes a blank and %XX escapes are undone;
// then each name and value is read as UTF-8 when it is UTF-8 and as windows-1251 otherwise.
// Page assembly joins text of both kinds: the markup's flashvars (made UTF-8) with the
// session text, stored answers and button values (windows-1251).
std::vector<std::pair<std::u16string, std::u16string>> ReadFlashvars(std::string_view flashvars);

// The address with the engine's percent-encoding of non-ASCII text undone: every run of escapes
// that spells UTF-8 text beyond ASCII becomes that text; escapes of ASCII characters (such as
// "%20") and escapes that are no UTF-8 stay as written.
std::u16string DecodeUtf8Escapes(std::u16string_view address);

}  // namespace lumiread

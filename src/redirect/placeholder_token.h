// The 32 bytes a placeholder file holds: "<x ", 28 random characters, ">".
#pragma once

#include <array>

namespace lumiread {

using PlaceholderToken = std::array<char, 32>;

// A fresh token from the system's cryptographic random source: each of the 28 middle
// characters is a random byte modulo 64 as an index into A-Z a-z 0-9 + /. False when
// the random source fails; a predictable token must never be used.
bool MakePlaceholderToken(PlaceholderToken* token);

}  // namespace lumiread

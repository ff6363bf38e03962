// The 32 bytes a placeholder file holds: "<x ", 28 random characters, ">".
#pragma once

#include <array>
#include <span>

namespace lumiread {

using PlaceholderToken = std::array<char, 32>;

// Fresh tokens from the system's cryptographic random source, asked for in large
// batches (a page folder may need 100,000): each of the 28 middle characters is a
// random byte modulo 64 as an index into A-Z a-z 0-9 + /. False when the random source
// fails; a predictable token must never be used.
bool MakePlaceholderTokens(std::span<PlaceholderToken> tokens);

}  // namespace lumiread

/*
 * Fills tokens in batches of at most 4096. Each token takes 28 random bytes from one buffer sized
 * for the largest batch. Each byte is mapped modulo 64 into the alphabet, between the fixed "<x "
 * and ">". An empty span returns true without asking for random bytes.
 */
#include "redirect/placeholder_token.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/random.h"

namespace lumiread {

bool MakePlaceholderTokens(std::span<PlaceholderToken> tokens) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr size_t kRandom = 28;
  constexpr size_t kBatch = 4096;
  // Example: 10,000 tokens reuse 28 × 4096 bytes over batches of 4096, 4096 and 1808.
  std::vector<uint8_t> random(kRandom * std::min(tokens.size(), kBatch));
  for (size_t done = 0; done < tokens.size();) {
    const size_t count = std::min(tokens.size() - done, kBatch);
    if (!RandomBytes(random.data(), kRandom * count)) return false;
    for (size_t i = 0; i < count; ++i) {
      PlaceholderToken& token = tokens[done + i];
      token[0] = '<';
      token[1] = 'x';
      token[2] = ' ';
      // 256 is a multiple of 64, so every character is equally likely.
      for (size_t j = 0; j < kRandom; ++j) token[3 + j] = kAlphabet[random[i * kRandom + j] % 64];
      token[31] = '>';
    }
    done += count;
  }
  return true;
}

}  // namespace lumiread

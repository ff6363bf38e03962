#include "redirect/placeholder_token.h"

#include <cstdint>

#include "platform/random.h"

namespace lumiread {

bool MakePlaceholderToken(PlaceholderToken* token) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint8_t random[28];
  if (RandomBytes(random, sizeof(random)) != 0) return false;
  (*token)[0] = '<';
  (*token)[1] = 'x';
  (*token)[2] = ' ';
  for (size_t i = 0; i < sizeof(random); ++i) (*token)[3 + i] = kAlphabet[random[i] % 64];
  (*token)[31] = '>';
  return true;
}

}  // namespace lumiread

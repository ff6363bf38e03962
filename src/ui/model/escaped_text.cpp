#include "ui/model/escaped_text.h"

#include <algorithm>

#include "text/text_codec.h"

namespace lumiread {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A name or value of the flashvars as text: '+' is a blank, %XX a byte (a '%' without two
// hex digits stays), the bytes UTF-8 when they are, else windows-1251.
std::u16string FlashvarText(std::string_view field) {
  std::string bytes;
  bytes.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '+') {
      bytes += ' ';
    } else if (field[i] == '%' && i + 2 < field.size() && HexDigit(field[i + 1]) >= 0 &&
               HexDigit(field[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(field[i + 1]) * 16 + HexDigit(field[i + 2]));
      i += 2;
    } else {
      bytes += field[i];
    }
  }
  std::u16string text = Utf8ToUtf16(bytes);
  return Utf16ToUtf8(text) == bytes ? text : Cp1251ToUtf16(bytes);
}

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> ReadFlashvars(std::string_view flashvars) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  while (!flashvars.empty()) {
    const size_t end = std::min(flashvars.find('&'), flashvars.size());
    const std::string_view field = flashvars.substr(0, end);
    flashvars.remove_prefix(std::min(end + 1, flashvars.size()));
    if (field.empty()) continue;
    const size_t equals = std::min(field.find('='), field.size());
    pairs.emplace_back(FlashvarText(field.substr(0, equals)),
                       FlashvarText(field.substr(std::min(equals + 1, field.size()))));
  }
  return pairs;
}

}  // namespace lumiread

#include "ui/web/escaped_text.h"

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

// The byte escaped as "%XX" at at in text, or -1.
int EscapedByte(std::u16string_view text, size_t at) {
  if (at + 2 >= text.size() || text[at] != u'%') return -1;
  const int high = HexDigit(text[at + 1]);
  const int low = HexDigit(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The length of a UTF-8 sequence by its lead byte; 0 for ASCII and bytes that lead none.
int SequenceLength(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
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

std::u16string DecodeUtf8Escapes(std::u16string_view address) {
  std::u16string decoded;
  decoded.reserve(address.size());
  for (size_t i = 0; i < address.size();) {
    const int length = SequenceLength(EscapedByte(address, i));
    std::string bytes;
    for (int k = 0; k < length; ++k) {
      const int byte = EscapedByte(address, i + 3 * k);
      if (byte < 0 || (k > 0 && (byte & 0xC0) != 0x80)) break;
      bytes += static_cast<char>(byte);
    }
    // Overlong forms, surrogates and code points past U+10FFFF do not survive the round trip.
    const std::u16string text = Utf8ToUtf16(bytes);
    if (length > 0 && bytes.size() == static_cast<size_t>(length) && Utf16ToUtf8(text) == bytes) {
      decoded += text;
      i += 3 * bytes.size();
    } else {
      decoded += address[i++];
    }
  }
  return decoded;
}

}  // namespace lumiread

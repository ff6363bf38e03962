/*
 * Two helpers over UTF-16 text: a prefix test that ignores the case of ASCII letters, and a
 * replace-all that scans once from left to right.
 */
#include "book/text_ops.h"

namespace lumiread {

bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char16_t c = text[i];
    if ((c < 0x80 ? LowerCaseChar(c) : c) != LowerCaseChar(prefix[i])) return false;
  }
  return true;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  // The next search starts after the inserted text, so a replacement that contains from is not
  // replaced again: "a" to "aa" on "a" gives "aa".
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace lumiread

#include "text/case_fold.h"

#include <locale.h>
#include <wctype.h>

namespace lumiread {
namespace {

// The built-in C.UTF-8 locale carries the full Unicode case tables whatever the
// process locale is; it is created once and kept for the life of the process.
locale_t CaseLocale() {
  static const locale_t kLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return kLocale;
}

}  // namespace

char16_t LowerCaseChar(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  const locale_t locale = CaseLocale();
  if ((c >= 0xD800 && c <= 0xDFFF) || locale == locale_t{}) return c;
  const wint_t lower = towlower_l(c, locale);
  if (lower > 0xFFFF || (lower >= 0xD800 && lower <= 0xDFFF)) return c;
  return static_cast<char16_t>(lower);
}

void LowerUtf16(std::u16string& text) {
  for (char16_t& c : text) c = LowerCaseChar(c);
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string out(text);
  LowerUtf16(out);
  return out;
}

}  // namespace lumiread

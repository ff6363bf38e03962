/*
 * Reads a value attribute out of an element's outerHTML by plain text search and undoes three
 * attribute escapes; HtmlView passes the first function's result through the second.
 */
#include "ui/web/element_value.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lumiread {
namespace {

std::u16string_view UpTo(std::u16string_view text, char16_t first_choice) {
  size_t end = text.find(first_choice);
  if (end == std::u16string_view::npos) end = text.find(u'>');
  return text.substr(0, end);
}

}  // namespace

std::u16string ValueFromElementHtml(std::u16string_view html) {
  constexpr std::u16string_view kValue = u"value=";
  // The first "value=" anywhere matches, so an earlier "data-value=" in the tag is taken instead.
  const size_t at = html.find(kValue);
  if (at == std::u16string_view::npos) return {};
  const std::u16string_view rest = html.substr(at + kValue.size());
  if (rest.empty()) return {};
  if (rest.front() == u'"') return std::u16string(UpTo(rest.substr(1), u'"'));
  // Unquoted: `<x value=a b>` gives "a", and `<x value=ab>` gives "ab".
  return std::u16string(UpTo(rest, u' '));
}

std::u16string DecodeAttributeEscapes(std::u16string_view text) {
  constexpr std::pair<std::u16string_view, char16_t> kEscapes[] = {
      {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&nbsp;", u'\u00A0'}};
  std::u16string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto it = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                 [&](const auto& e) { return text.substr(i).starts_with(e.first); });
    if (it == std::end(kEscapes)) {
      decoded += text[i++];
    } else {
      decoded += it->second;
      i += it->first.size();
    }
  }
  return decoded;
}

}  // namespace lumiread

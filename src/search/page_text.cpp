/*
 * Turns raw page bytes into the plain text a reader sees. DetectPageCharset picks the code page
 * from a byte-order mark or a charset declaration, and DecodePage converts the bytes to UTF-16
 * with it. ExtractVisibleText then walks the decoded HTML once, dropping tags, comments and the
 * content of hidden elements, decoding character references and collapsing blanks. ExtractPageText
 * chains the two steps. The helpers are stateless scanners over string views; the skipping helpers
 * return the text's end for an unclosed tag, comment or element, so a scan never runs past it.
 */
#include "search/page_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr size_t kNotFound = std::u16string_view::npos;

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiAlnum(char16_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Blanks as the browser collapses them, with the no-break space, which separates words too.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xA0;
}

// Whether text holds lower_word (ASCII, lower case) at pos, ignoring ASCII case.
template <typename Text>
bool MatchesAt(const Text& text, size_t pos, std::string_view lower_word) {
  // Checked as a difference rather than pos + size so that a large pos cannot wrap around; a word
  // running past the end never matches.
  if (pos > text.size() || text.size() - pos < lower_word.size()) return false;
  for (size_t k = 0; k < lower_word.size(); ++k) {
    const auto c = static_cast<char16_t>(static_cast<unsigned char>(text[pos + k]));
    if (AsciiLower(c) != static_cast<char16_t>(lower_word[k])) return false;
  }
  return true;
}

// Linear scan used both on raw bytes (std::string_view) and on decoded text; a from past the last
// possible start gives kNotFound at once.
template <typename Text>
size_t FindIgnoringCase(const Text& text, size_t from, std::string_view lower_word) {
  for (size_t pos = from; pos + lower_word.size() <= text.size(); ++pos) {
    if (MatchesAt(text, pos, lower_word)) return pos;
  }
  return kNotFound;
}

// Elements whose content the browser does not show as page text.
bool IsHiddenElement(std::string_view name) {
  // The whole content of these elements, up to their closing tag, is skipped, not just the tags
  // themselves.
  static constexpr std::array<std::string_view, 8> kHidden = {"iframe", "noembed", "noframes", "noscript",
                                                              "script", "style",   "template", "title"};
  return std::find(kHidden.begin(), kHidden.end(), name) != kHidden.end();
}

// Elements that start a new line or box: their edges separate words.
bool IsBlockElement(std::string_view name) {
  static constexpr std::array<std::string_view, 43> kBlocks = {
      "address", "article", "aside", "blockquote", "body",     "br",         "button", "caption", "center",
      "dd",      "div",     "dl",    "dt",         "fieldset", "figcaption", "figure", "footer",  "form",
      "h1",      "h2",      "h3",    "h4",         "h5",       "h6",         "head",   "header",  "hr",
      "html",    "input",   "li",    "main",       "nav",      "ol",         "option", "p",       "pre",
      "section", "select",  "table", "td",         "th",       "tr",         "ul"};
  return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

// Named references a children's book page uses, sorted by name for the binary search.
constexpr std::array<std::pair<std::string_view, char16_t>, 64> kEntities = {{
    {"Prime", 0x2033},  {"acute", 0x00B4},  {"amp", 0x0026},    {"apos", 0x0027},   {"bdquo", 0x201E},
    {"brvbar", 0x00A6}, {"bull", 0x2022},   {"cedil", 0x00B8},  {"cent", 0x00A2},   {"copy", 0x00A9},
    {"curren", 0x00A4}, {"darr", 0x2193},   {"deg", 0x00B0},    {"divide", 0x00F7}, {"emsp", 0x2003},
    {"ensp", 0x2002},   {"euro", 0x20AC},   {"frac12", 0x00BD}, {"frac14", 0x00BC}, {"frac34", 0x00BE},
    {"ge", 0x2265},     {"gt", 0x003E},     {"harr", 0x2194},   {"hearts", 0x2665}, {"hellip", 0x2026},
    {"iexcl", 0x00A1},  {"infin", 0x221E},  {"iquest", 0x00BF}, {"laquo", 0x00AB},  {"larr", 0x2190},
    {"ldquo", 0x201C},  {"le", 0x2264},     {"lsaquo", 0x2039}, {"lsquo", 0x2018},  {"lt", 0x003C},
    {"macr", 0x00AF},   {"mdash", 0x2014},  {"micro", 0x00B5},  {"middot", 0x00B7}, {"minus", 0x2212},
    {"nbsp", 0x00A0},   {"ndash", 0x2013},  {"ne", 0x2260},     {"not", 0x00AC},    {"numero", 0x2116},
    {"ordf", 0x00AA},   {"ordm", 0x00BA},   {"para", 0x00B6},   {"plusmn", 0x00B1}, {"pound", 0x00A3},
    {"prime", 0x2032},  {"quot", 0x0022},   {"raquo", 0x00BB},  {"rarr", 0x2192},   {"rdquo", 0x201D},
    {"reg", 0x00AE},    {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"sect", 0x00A7},
    {"shy", 0x00AD},    {"thinsp", 0x2009}, {"times", 0x00D7},  {"trade", 0x2122},
}};

// References browsers also take without the closing ';'.
bool IsLegacyEntity(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "nbsp" ||
         name == "copy" || name == "reg";
}

// The index just past the '>' that ends the tag whose name ends at pos; a value in quotes
// may hold '>'. The end of the text when the tag is never closed.
size_t SkipTag(std::u16string_view html, size_t pos) {
  // A quote opens a value only right after '=' (blanks between them allowed), so `<a title="x>y">`
  // ends after the second '>', while the quote in `<p a"b>` is an ordinary character. A value
  // whose quote never closes swallows the rest of the text.
  bool after_equals = false;
  for (size_t j = pos; j < html.size(); ++j) {
    const char16_t c = html[j];
    if (c == u'>') return j + 1;
    if ((c == u'"' || c == u'\'') && after_equals) {
      const size_t close = html.find(c, j + 1);
      if (close == kNotFound) return html.size();
      j = close;
      after_equals = false;
    } else if (c == u'=') {
      after_equals = true;
    } else if (!IsBlank(c)) {
      after_equals = false;
    }
  }
  return html.size();
}

// Past the closing tag of a hidden element, or the end of the text when it has none.
size_t SkipHiddenContent(std::u16string_view html, size_t pos, std::string_view name) {
  // Each "</" is tried in turn and must be followed by the name and then a non-alphanumeric
  // character: in `<script>a</b></script>` the "</b" is passed over, and "</scripts" would not end
  // a script.
  for (size_t close = html.find(u"</", pos); close != kNotFound; close = html.find(u"</", close + 2)) {
    const size_t after = close + 2 + name.size();
    if (MatchesAt(html, close + 2, name) && (after >= html.size() || !IsAsciiAlnum(html[after])))
      return SkipTag(html, after);
  }
  return html.size();
}

// Zero, values past U+10FFFF and lone surrogate values become U+FFFD. Above the basic plane a
// surrogate pair is written: 0x1F600 minus 0x10000 is 0xF600, giving 0xD83D (0xD800 + 0x3D) and
// 0xDE00 (0xDC00 + 0x200).
void AppendCodePoint(std::u16string& out, uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// Decodes the reference starting with '&' at pos into decoded; returns the index after it,
// or pos when there is no reference there.
size_t DecodeReference(std::u16string_view html, size_t pos, std::u16string& decoded) {
  // Numeric form first: "&#65;" or "&#x41;" ('x' in either case), digits read until the first
  // non-digit.
  size_t j = pos + 1;
  if (j < html.size() && html[j] == u'#') {
    ++j;
    const bool hex = j < html.size() && AsciiLower(html[j]) == u'x';
    if (hex) ++j;
    const size_t digits_start = j;
    uint32_t code = 0;
    for (; j < html.size(); ++j) {
      const char16_t c = AsciiLower(html[j]);
      uint32_t digit;
      if (IsAsciiDigit(c)) {
        digit = c - u'0';
      } else if (hex && c >= u'a' && c <= u'f') {
        digit = c - u'a' + 10;
      } else {
        break;
      }
      // Past the last code point the value stays out of range whatever follows.
      code = std::min<uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
    }
    // "&#;" or "&#x" without digits is not a reference, so the caller keeps the '&' as text.
    if (j == digits_start) return pos;
    // The ';' is optional for numeric references; "&#65b" decodes to 'A' and leaves 'b'.
    if (j < html.size() && html[j] == u';') ++j;
    AppendCodePoint(decoded, code);
    return j;
  }
  constexpr size_t kLongestName = 8;
  std::string name;
  for (; j < html.size() && IsAsciiAlnum(html[j]) && name.size() <= kLongestName; ++j) {
    name += static_cast<char>(html[j]);
  }
  const bool closed = j < html.size() && html[j] == u';';
  if (!closed) {
    // Without ';' browsers take the longest old name the letters begin with ("&copy2").
    while (!name.empty() && !IsLegacyEntity(name)) name.pop_back();
    if (name.empty()) return pos;
    // j moves back to just after the shortened name, so the trimmed letters are scanned again as
    // ordinary text.
    j = pos + 1 + name.size();
  }
  // Byte order, in which the capital "Prime" sorts before every lower-case name; kEntities must
  // keep that order or lower_bound misses entries.
  const auto found =
      std::lower_bound(kEntities.begin(), kEntities.end(), name,
                       [](const auto& entry, const std::string& key) { return entry.first < key; });
  // An unknown name returns pos, so "&foo;" stays in the text as written.
  if (found == kEntities.end() || found->first != name) return pos;
  decoded += found->second;
  return closed ? j + 1 : j;
}

// Little-endian bytes go straight to the decoder; big-endian ones are copied with each byte pair
// swapped, an odd last byte dropped from the copy, and decoded as little-endian.
std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  if (!big_endian) return DecodeUtf16Le(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string swapped(bytes.substr(0, bytes.size() & ~size_t{1}));
  for (size_t k = 0; k + 1 < swapped.size(); k += 2) std::swap(swapped[k], swapped[k + 1]);
  return DecodeUtf16Le(reinterpret_cast<const uint8_t*>(swapped.data()), swapped.size());
}

bool IsLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

}  // namespace

PageCharset DetectPageCharset(std::string_view html) {
  if (html.starts_with("\xEF\xBB\xBF")) return PageCharset::kUtf8;
  if (html.starts_with("\xFF\xFE")) return PageCharset::kUtf16Le;
  if (html.starts_with("\xFE\xFF")) return PageCharset::kUtf16Be;
  // Browsers look for the declaration in the first 1024 bytes whatever they hold, and beyond
  // them while the head lasts.
  constexpr size_t kAlwaysScanned = 1024;
  // The scanned head is everything before "<body", but at least the first 1024 bytes: "<body" at
  // 300 scans 1024 bytes, at 5000 it scans 5000, and a page without "<body" is scanned whole.
  // substr clamps a length past the end.
  const size_t body = FindIgnoringCase(html, 0, "<body");
  const std::string_view head =
      html.substr(0, body == kNotFound ? html.size() : std::max(body, kAlwaysScanned));
  // Only the first "charset=" counts, even if its label is unknown; 8 below is the length of
  // "charset=".
  const size_t found = FindIgnoringCase(head, 0, "charset=");
  if (found == kNotFound) return PageCharset::kWindows1251;
  size_t j = found + 8;
  while (j < head.size() && (head[j] == '"' || head[j] == '\'' || head[j] == ' ' || head[j] == '\t')) ++j;
  std::string label;
  // The label is lower-cased and capped at 32 characters; it ends at the first character outside
  // IsLabelCharacter, such as a closing quote or ';'.
  for (; j < head.size() && IsLabelCharacter(head[j]) && label.size() < 32; ++j) {
    label += static_cast<char>(AsciiLower(static_cast<unsigned char>(head[j])));
  }
  // A page that declares UTF-16 in its own bytes cannot be UTF-16: browsers read it as UTF-8.
  static constexpr std::array<std::string_view, 8> kUtf8Labels = {
      "utf-8",         "utf8",   "unicode-1-1-utf-8", "unicode11utf8",
      "unicode20utf8", "utf-16", "utf-16le",          "utf-16be"};
  return std::find(kUtf8Labels.begin(), kUtf8Labels.end(), label) != kUtf8Labels.end()
             ? PageCharset::kUtf8
             : PageCharset::kWindows1251;
}

std::u16string DecodePage(std::string_view html) {
  switch (DetectPageCharset(html)) {
    case PageCharset::kUtf8:
      // The mark is checked again here because a UTF-8 page found through its declaration has no
      // mark to drop.
      return Utf8ToUtf16(html.starts_with("\xEF\xBB\xBF") ? html.substr(3) : html);
    case PageCharset::kUtf16Le:
      return DecodeUtf16(html.substr(2), false);
    case PageCharset::kUtf16Be:
      return DecodeUtf16(html.substr(2), true);
    case PageCharset::kWindows1251:
      break;
  }
  return Cp1251ToUtf16(html);
}

// pending_blank defers every blank until a visible character follows, and only when something is
// already written, so runs collapse to one blank and none leads or trails: "  a \n b  " becomes "a
// b". The reserve of half the input is only a size guess.
std::u16string ExtractVisibleText(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size() / 2);
  bool pending_blank = false;
  auto append = [&](std::u16string_view text) {
    for (char16_t c : text) {
      if (IsBlank(c)) {
        pending_blank = !out.empty();
        continue;
      }
      if (pending_blank) out += u' ';
      pending_blank = false;
      out += c;
    }
  };
  std::u16string decoded;
  size_t i = 0;
  while (i < html.size()) {
    const char16_t c = html[i];
    if (c == u'&') {
      decoded.clear();
      // Decoded characters pass through append too, so "&nbsp;" counts as a blank and collapses
      // with its neighbours; when no reference is found, the '&' falls through and is kept as
      // text.
      const size_t next = DecodeReference(html, i, decoded);
      if (next != i) {
        append(decoded);
        i = next;
        continue;
      }
    } else if (c == u'<' && i + 1 < html.size()) {
      if (html.substr(i, 4) == u"<!--") {
        const size_t end = html.find(u"-->", i + 4);
        // An unclosed comment hides the rest of the page.
        i = end == kNotFound ? html.size() : end + 3;
        continue;
      }
      const char16_t next = html[i + 1];
      // Declarations such as "<!DOCTYPE html>" and processing instructions end at the first '>',
      // without regard to quotes.
      if (next == u'!' || next == u'?') {
        const size_t end = html.find(u'>', i + 2);
        i = end == kNotFound ? html.size() : end + 1;
        continue;
      }
      const bool closing = next == u'/';
      const size_t name_start = i + 1 + (closing ? 1 : 0);
      // A '<' not followed by a letter, as in "a < b" or "<3", is kept as text.
      if (name_start < html.size() && IsAsciiAlpha(html[name_start])) {
        size_t name_end = name_start;
        std::string name;
        for (; name_end < html.size() && IsAsciiAlnum(html[name_end]); ++name_end) {
          // The whole name is consumed, but only 16 characters are kept; no listed element name is
          // that long, so a longer name matches neither list.
          if (name.size() < 16) name += static_cast<char>(AsciiLower(html[name_end]));
        }
        i = SkipTag(html, name_end);
        // Only an opening tag skips content; a stray closing "</script>" is removed like any tag.
        if (!closing && IsHiddenElement(name)) i = SkipHiddenContent(html, i, name);
        // Both opening and closing tags of a block separate words: "<td>a</td><td>b</td>" gives "a
        // b", while "<b>a</b>b" gives "ab".
        if (IsBlockElement(name)) pending_blank = !out.empty();
        continue;
      }
    }
    append(html.substr(i, 1));
    ++i;
  }
  return out;
}

std::u16string ExtractPageText(std::string_view html) { return ExtractVisibleText(DecodePage(html)); }

}  // namespace lumiread

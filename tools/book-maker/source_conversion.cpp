/*
 * Converts one source file into the bytes the book stores, chosen by the ending of its name
 * through ConvertSourceFile. Settings files (.txt) become UTF-16LE with a byte order mark and CR
 * LF line ends. Pages (.htm, .html, .inc) become windows-1251, with a UTF-8 declaration rewritten
 * and characters the code page lacks turned into references where possible. Movie descriptions
 * (.movie) are built into .swf files, and anything else is copied as it is. Content is produced
 * even when a problem is reported.
 */
#include "book-maker/source_conversion.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "swf-writer/swf_description.h"
#include "text/text_codec.h"

namespace lumiread {

namespace {

// "U+1F600 «😀»" for a character: UTF-16 units, a pair counted as one.
std::string DescribeCharacter(std::u16string_view text, size_t at) {
  uint32_t code = text[at];
  size_t units = 1;
  if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] < 0xE000) {
    // The high and low units combine: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A
    // lone surrogate is described as itself.
    code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    units = 2;
  }
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  return std::string(number) + " «" + Utf16ToUtf8(text.substr(at, units)) + "»";
}

// The 1-based line of a position in text.
template <typename Text>
size_t LineOf(const Text& text, size_t at) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n'));
}

// The first line that is not UTF-8, or 0.
size_t FirstBadUtf8Line(std::string_view text) {
  size_t line = 1;
  // Lines are checked one by one; a '\n' byte never occurs inside a UTF-8 sequence, so splitting
  // there cuts no character. The loop runs once past the last '\n' so the last line is checked
  // too.
  for (size_t start = 0; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!IsUtf8(text.substr(start, end - start))) return line;
    start = end + 1;
  }
  return 0;
}

std::string NotUtf8(size_t line) {
  return "line " + std::to_string(line) + ": not UTF-8 text (save the file as UTF-8)";
}

ConvertedFile ConvertSettings(std::string_view name, std::string_view bytes) {
  ConvertedFile out{std::string(name), {}, {}, FindingKind::kEncoding};
  std::u16string text;
  if (bytes.starts_with("\xFF\xFE")) {
    text = DecodeUtf16Le(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    std::string swapped(bytes.substr(2));
    // FE FF means big-endian: byte pairs are swapped so the same decoder serves; an odd last byte
    // stays unswapped.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    text = DecodeUtf16Le(reinterpret_cast<const uint8_t*>(swapped.data()), swapped.size());
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Bytes that are not UTF-8 are reported by line but still converted, so the image keeps a
    // lossy file.
    if (const size_t line = FirstBadUtf8Line(bytes); line != 0) out.problem = NotUtf8(line);
    text = Utf8ToUtf16(bytes);
  }
  // A U+FEFF left at the start after decoding is dropped, so the mark written below is the only
  // one.
  if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
  // Lines end only at CR LF in the book's settings format.
  std::u16string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a lone LF gets a CR; existing CR LF pairs are kept and a lone CR is left as it is.
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) lines.push_back(u'\r');
    lines.push_back(text[i]);
  }
  out.content = "\xFF\xFE" + EncodeUtf16Le(lines);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return lowered;
}

// Where the value of a page's code page declaration in its head ("charset=...", quoted or not,
// the HTML5 <meta charset> form too) lies; nullopt when there is none.
struct CharsetValue {
  size_t start;
  size_t end;
};
std::optional<CharsetValue> FindCharsetValue(std::string_view html) {
  const std::string lowered = LowerAscii(html);
  const size_t head_end = lowered.find("</head");
  const size_t at = lowered.find("charset=");
  // Only the first "charset=" counts, and only if it comes before "</head"; with no "</head" it
  // may stand anywhere.
  if (at == std::string::npos || at > head_end) return std::nullopt;
  // Opening quotes are skipped, so both charset="utf-8" and content="text/html; charset=utf-8"
  // give the range of utf-8. Lowering keeps the length, so the range also indexes the original
  // text.
  size_t start = at + 8;
  while (start < lowered.size() && (lowered[start] == '"' || lowered[start] == '\'')) ++start;
  size_t end = lowered.find_first_of("\"' ;>/\r\n\t", start);
  if (end == std::string::npos) end = lowered.size();
  return CharsetValue{start, end};
}

// The text inside <script> and <style> elements, where a character reference is not read as one:
// ranges in order, none overlapping.
std::vector<std::pair<size_t, size_t>> ScriptAndStyleText(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& c : lowered) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const auto& [open, close] :
       {std::pair<std::u16string_view, std::u16string_view>{u"<script", u"</script"},
        {u"<style", u"</style"}}) {
    for (size_t at = lowered.find(open); at != std::u16string::npos; at = lowered.find(open, at)) {
      // An unclosed element reaches the end of the text; each range runs from its opening '<' to
      // the start of its closing tag.
      const size_t end = lowered.find(close, at + open.size());
      ranges.emplace_back(at, end == std::u16string::npos ? lowered.size() : end);
      at = end == std::u16string::npos ? lowered.size() : end;
    }
  }
  // Sorted and merged because the script and style ranges, found in two passes, may overlap or
  // nest.
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<size_t, size_t>> merged;
  for (const auto& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, range.second);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// A UTF-8 page in windows-1251: each character the code page lacks becomes a character reference
// ("&#128512;"), which shows as the character, except in scripts and styles (left for the caller
// to report).
std::u16string ReferenceMissingCharacters(const std::u16string& text) {
  // A unit that does not survive the round trip through windows-1251 is one the code page lacks.
  const std::u16string back = Cp1251ToUtf16(Utf16ToCp1251(text));
  const std::vector<std::pair<size_t, size_t>> raw = ScriptAndStyleText(text);
  auto next_raw = raw.begin();
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    while (next_raw != raw.end() && next_raw->second <= i) ++next_raw;
    const bool in_raw = next_raw != raw.end() && next_raw->first <= i;
    if (back[i] == text[i] || in_raw) {
      out.push_back(text[i]);
      continue;
    }
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // A surrogate pair makes one reference for the whole character, and both of its units are
      // consumed.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    out += u"&#" + Utf8ToUtf16(std::to_string(code)) + u";";
  }
  return out;
}

ConvertedFile ConvertPage(std::string_view name, std::string_view bytes) {
  ConvertedFile out{std::string(name), {}, {}, FindingKind::kEncoding};
  const std::optional<CharsetValue> declared = FindCharsetValue(bytes);
  const std::string charset = DeclaredCharset(bytes);
  // A UTF-8 page is converted like any page and says so: the player reads a quoted declaration
  // as windows-1251 whatever it names. Other code pages are left as they are.
  const bool utf8 = charset == "utf-8" || charset == "utf8";
  // Another declared code page, such as iso-8859-1, is passed through unconverted and with no
  // problem.
  if (!charset.empty() && !NamesWindows1251(charset) && !utf8) {
    out.content = std::string(bytes);
    return out;
  }
  std::string source(bytes);
  // The rewrite comes before the byte order mark is cut, because declared's positions count from
  // the original first byte.
  if (utf8) source.replace(declared->start, declared->end - declared->start, "windows-1251");
  bytes = source;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Bytes that do not decode end conversion early: the lossy text is kept and the first bad line
  // is reported.
  if (const size_t line = FirstBadUtf8Line(bytes); line != 0) {
    out.problem = NotUtf8(line);
    out.content = Utf16ToCp1251(Utf8ToUtf16(bytes));
    return out;
  }
  // With no declaration, or a windows-1251 one, the page is read as UTF-8 too. Missing characters
  // are not turned into references, so the check below reports them.
  const std::u16string text = utf8 ? ReferenceMissingCharacters(Utf8ToUtf16(bytes)) : Utf8ToUtf16(bytes);
  out.content = Utf16ToCp1251(text);
  const std::u16string back = Cp1251ToUtf16(out.content);
  // Only the first character that does not come back from windows-1251 is reported, with its line
  // and code.
  for (size_t i = 0; i < text.size(); ++i) {
    if (back[i] != text[i]) {
      out.problem = "line " + std::to_string(LineOf(text, i)) + ": " + DescribeCharacter(text, i) +
                    " has no place in windows-1251";
      break;
    }
  }
  return out;
}

ConvertedFile ConvertMovie(std::string_view name, std::string_view bytes) {
  // The six characters of ".movie" are cut, so "Intro.MOVIE" is stored as "Intro.swf".
  ConvertedFile out{std::string(name.substr(0, name.size() - 6)) + ".swf", {}, {}, FindingKind::kSource};
  SwfDescriptionResult movie = BuildSwfFromDescription(bytes);
  if (movie.ok) {
    out.content = std::move(movie.movie);
  } else {
    out.problem = "movie description: " + movie.message;
  }
  return out;
}

}  // namespace

bool NameEndsWith(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    const char c = name[name.size() - ending.size() + i];
    // Only name is lower-cased, so ending must be given in lower case.
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != ending[i]) return false;
  }
  return true;
}

bool NamesWindows1251(std::string_view charset) {
  return charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251";
}

std::string DeclaredCharset(std::string_view html) {
  const std::optional<CharsetValue> value = FindCharsetValue(html);
  return value ? LowerAscii(html.substr(value->start, value->end - value->start)) : std::string();
}

ConvertedFile ConvertSourceFile(std::string_view name, std::string_view bytes) {
  if (NameEndsWith(name, ".txt")) return ConvertSettings(name, bytes);
  if (NameEndsWith(name, ".htm") || NameEndsWith(name, ".html") || NameEndsWith(name, ".inc")) {
    return ConvertPage(name, bytes);
  }
  if (NameEndsWith(name, ".movie")) return ConvertMovie(name, bytes);
  // Other files are stored unchanged with no problem.
  return {std::string(name), std::string(bytes), {}, FindingKind::kEncoding};
}

}  // namespace lumiread

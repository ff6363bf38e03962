#include "book-maker/source_conversion.h"

#include <algorithm>
#include <cstdio>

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
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    text = DecodeUtf16Le(reinterpret_cast<const uint8_t*>(swapped.data()), swapped.size());
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (const size_t line = FirstBadUtf8Line(bytes); line != 0) out.problem = NotUtf8(line);
    text = Utf8ToUtf16(bytes);
  }
  if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
  // Lines end only at CR LF in the book's settings format.
  std::u16string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) lines.push_back(u'\r');
    lines.push_back(text[i]);
  }
  out.content = "\xFF\xFE" + EncodeUtf16Le(lines);
  return out;
}

// The code page a page declares in its head ("charset=..."), lower-cased; empty when none.
std::string DeclaredCharset(std::string_view html) {
  std::string lowered(html);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  const size_t head_end = lowered.find("</head");
  const size_t at = lowered.find("charset=");
  if (at == std::string::npos || at > head_end) return {};
  size_t start = at + 8;
  while (start < lowered.size() && (lowered[start] == '"' || lowered[start] == '\'')) ++start;
  const size_t end = lowered.find_first_of("\"' ;>/\r\n\t", start);
  return lowered.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ConvertedFile ConvertPage(std::string_view name, std::string_view bytes) {
  ConvertedFile out{std::string(name), {}, {}, FindingKind::kEncoding};
  const std::string charset = DeclaredCharset(bytes);
  if (!charset.empty() && charset != "windows-1251" && charset != "cp1251" && charset != "x-cp1251") {
    out.content = std::string(bytes);
    return out;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (const size_t line = FirstBadUtf8Line(bytes); line != 0) {
    out.problem = NotUtf8(line);
    out.content = Utf16ToCp1251(Utf8ToUtf16(bytes));
    return out;
  }
  const std::u16string text = Utf8ToUtf16(bytes);
  out.content = Utf16ToCp1251(text);
  const std::u16string back = Cp1251ToUtf16(out.content);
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
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != ending[i]) return false;
  }
  return true;
}

ConvertedFile ConvertSourceFile(std::string_view name, std::string_view bytes) {
  if (NameEndsWith(name, ".txt")) return ConvertSettings(name, bytes);
  if (NameEndsWith(name, ".htm") || NameEndsWith(name, ".html") || NameEndsWith(name, ".inc")) {
    return ConvertPage(name, bytes);
  }
  if (NameEndsWith(name, ".movie")) return ConvertMovie(name, bytes);
  return {std::string(name), std::string(bytes), {}, FindingKind::kEncoding};
}

}  // namespace lumiread

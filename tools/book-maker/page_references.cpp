#include "book-maker/page_references.h"

#include <algorithm>
#include <vector>

#include "text/case_fold.h"
#include "text/decimal_text.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'_' || c == u':';
}

// A value that starts with a scheme ("http:", "go:") or a host ("//host/"), or is only a fragment,
// names no file of the book.
bool NamesFile(std::u16string_view value) {
  if (value.empty() || value.front() == u'#' || value.starts_with(u"//")) return false;
  for (char16_t c : value) {
    if (c == u':') return false;
    if (c == u'/' || c == u'\\' || c == u'.' || c == u'?' || c == u'#') break;
  }
  return true;
}

std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

void AddFile(PageReferences& out, std::u16string_view value) {
  std::u16string trimmed = Trimmed(value);
  if (NamesFile(trimmed)) out.files.push_back(std::move(trimmed));
}

// Reads the attributes of the tag whose name starts at at; returns the position after the tag.
size_t ReadTag(std::u16string_view html, size_t at, PageReferences& out) {
  size_t i = at;
  while (i < html.size() && IsNameChar(html[i])) ++i;
  const std::u16string tag = LowerCase(html.substr(at, i - at));
  std::u16string param_name, param_value;
  while (i < html.size() && html[i] != u'>') {
    // Anything that cannot start a name, such as a quote, '/' or a blank, is stepped over.
    if (!IsNameChar(html[i])) {
      ++i;
      continue;
    }
    const size_t name_start = i;
    while (i < html.size() && IsNameChar(html[i])) ++i;
    const std::u16string name = LowerCase(html.substr(name_start, i - name_start));
    size_t j = i;
    while (j < html.size() && IsBlank(html[j])) ++j;
    // An attribute without '=' has no value; scanning goes on after its name.
    if (j >= html.size() || html[j] != u'=') continue;
    ++j;
    while (j < html.size() && IsBlank(html[j])) ++j;
    size_t value_start = j;
    size_t value_end;
    if (j < html.size() && (html[j] == u'"' || html[j] == u'\'')) {
      value_start = j + 1;
      // A value missing its closing quote runs to the end of the text.
      value_end = html.find(html[j], value_start);
      if (value_end == std::u16string_view::npos) value_end = html.size();
      i = value_end + 1;
    } else {
      value_end = j;
      while (value_end < html.size() && !IsBlank(html[value_end]) && html[value_end] != u'>') ++value_end;
      i = value_end;
    }
    const std::u16string_view value = html.substr(value_start, value_end - value_start);
    if (name == u"src" || name == u"href" || name == u"background" || name == u"data") {
      AddFile(out, value);
    } else if (tag == u"param" && name == u"name") {
      param_name = LowerCase(Trimmed(value));
    } else if (tag == u"param" && name == u"value") {
      param_value = value;
    }
  }
  // name and value may come in either order within <param>, so the pair is judged after the whole
  // tag is read.
  if (param_name == u"movie" || param_name == u"src") AddFile(out, param_value);
  return i;
}

void ReadCssUrls(std::u16string_view html, PageReferences& out) {
  const std::u16string lowered = LowerCase(html);
  // Searching a lower-cased copy finds "URL(" too; positions found there index the original text.
  for (size_t at = lowered.find(u"url("); at != std::u16string::npos; at = lowered.find(u"url(", at + 4)) {
    const size_t end = html.find(u')', at + 4);
    if (end == std::u16string_view::npos) break;
    std::u16string value = Trimmed(html.substr(at + 4, end - at - 4));
    // One pair of matching quotes around the value is removed: url('a.png') gives a.png.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    AddFile(out, value);
  }
}

void ReadAddresses(std::u16string_view html, PageReferences& out) {
  const std::u16string lowered = LowerCase(html);
  for (size_t at = 0; at < lowered.size(); ++at) {
    size_t length = 0;
    if (lowered.compare(at, 8, u"inner://") == 0) {
      length = 8;
    } else if (lowered.compare(at, 5, u"go://") == 0) {
      length = 5;
    } else if (lowered.compare(at, 6, u"start:") == 0) {
      length = 6;
    } else {
      continue;
    }
    // The character before the address decides where it ends. After a quote it runs to that same
    // quote, so a quoted address may hold blanks or '&'.
    const char16_t opener = at > 0 ? html[at - 1] : u'\0';
    size_t end = at + length;
    if (opener == u'"' || opener == u'\'') {
      while (end < html.size() && html[end] != opener && html[end] != u'<' && html[end] != u'>' &&
             html[end] != u'\n' && html[end] != u'\r') {
        ++end;
      }
    } else {
      while (end < html.size() && !IsBlank(html[end]) && html[end] != u'"' && html[end] != u'\'' &&
             html[end] != u'&' && html[end] != u'<' && html[end] != u'>') {
        ++end;
      }
    }
    out.addresses.emplace_back(html.substr(at, end - at));
    // The loop's ++at resumes at end, so an address inside one already taken is not counted again.
    at = end - 1;
  }
}

}  // namespace

PageReferences ExtractPageReferences(std::u16string_view page) {
  // What stands in a comment is no reference: blanked out, so positions stay as they were.
  std::u16string text(page);
  // An unclosed comment blanks everything to the end of the text.
  for (size_t at = text.find(u"<!--"); at != std::u16string::npos; at = text.find(u"<!--", at)) {
    const size_t end = text.find(u"-->", at + 4);
    const size_t stop = end == std::u16string::npos ? text.size() : end + 3;
    std::fill(text.begin() + static_cast<ptrdiff_t>(at), text.begin() + static_cast<ptrdiff_t>(stop), u' ');
    at = stop;
  }
  const std::u16string_view html = text;
  PageReferences out;
  for (size_t at = html.find(u'<'); at != std::u16string_view::npos; at = html.find(u'<', at)) {
    ++at;
    // Only "<" followed by a name character starts a tag, so closing tags and "<!DOCTYPE" are
    // passed over.
    if (at < html.size() && IsNameChar(html[at])) at = ReadTag(html, at, out);
  }
  ReadCssUrls(html, out);
  ReadAddresses(html, out);
  return out;
}

std::u16string FileReferencePath(std::u16string_view reference) {
  reference = reference.substr(0, reference.find_first_of(u"?#"));
  // Escapes stand for UTF-8 bytes, so the text between them is joined in UTF-8 too.
  std::string bytes;
  size_t plain = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    // A '%' not followed by two hex digits stays as text.
    if (reference[i] != u'%' || i + 2 >= reference.size() || HexDigitValue(reference[i + 1]) < 0 ||
        HexDigitValue(reference[i + 2]) < 0) {
      continue;
    }
    // Plain text since the last escape is added as UTF-8 before the decoded byte. So "a%20b.htm"
    // gives "a b.htm", and the escapes of one multi-byte character join into one character.
    bytes += Utf16ToUtf8(reference.substr(plain, i - plain));
    bytes.push_back(
        static_cast<char>(HexDigitValue(reference[i + 1]) * 16 + HexDigitValue(reference[i + 2])));
    i += 2;
    plain = i + 1;
  }
  bytes += Utf16ToUtf8(reference.substr(plain));
  std::u16string path = Utf8ToUtf16(bytes);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return path;
}

std::optional<std::u16string> ResolvePageReference(std::u16string_view from, std::u16string_view path) {
  if (path.starts_with(u'/')) return std::nullopt;
  std::vector<std::u16string_view> parts;
  // from and path go into one list of parts, so a ".." in path can climb into from: from "a/b"
  // with "../c/./d.png" gives "a/c/d.png".
  for (std::u16string_view text : {from, path}) {
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find(u'/', start);
      if (end == std::u16string_view::npos) end = text.size();
      const std::u16string_view part = text.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == u".") continue;
      if (part != u"..") {
        parts.push_back(part);
      } else if (parts.empty()) {
        // A ".." with nothing left to remove would leave the page's folder.
        return std::nullopt;
      } else {
        parts.pop_back();
      }
    }
  }
  std::u16string place;
  // Joins the parts with '/' between them and none before the first.
  for (std::u16string_view part : parts) (place += place.empty() ? u"" : u"/") += part;
  return place;
}

}  // namespace lumiread

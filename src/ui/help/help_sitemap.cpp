/*
 * Parses the ".hhc" table of contents with a flat scan of tags rather than a full HTML parser, and
 * turns page addresses and the book's help-file value into the forms the help window uses.
 * ParseSitemap walks the tags from left to right. It counts <UL> nesting for depth and fills one
 * pending topic between an <OBJECT> and its </OBJECT> from the Name and Local parameters that
 * Attribute pulls out. The case-blind helpers fold only the text side, so every pattern they are
 * given here is written in lower case.
 */
#include "ui/help/help_sitemap.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "text/text_codec.h"

namespace lumiread {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  // suffix is lower case.
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// what must be lower case, because only the text side is folded: "<UL" as a pattern would never
// match. An empty what, or a from past the end, gives npos.
size_t FindNoCase(std::string_view text, std::string_view what, size_t from) {
  if (what.empty() || from > text.size()) return std::string_view::npos;
  auto it =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(), what.end(),
                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

// The value of an attribute inside one tag's text; nullopt when the tag has none.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  size_t at = 0;
  // at moves past every hit, whole attribute or not, so the search goes on to the next occurrence.
  // An "xtype" inside a tag is passed over because no space comes before it.
  while ((at = FindNoCase(tag, name, at)) != std::string_view::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t p = at + name.size();
    at = p;
    if (!starts) continue;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    // Nothing after the '=' gives an empty value rather than nullopt.
    if (p >= tag.size()) return std::string();
    // A quoted value runs to the matching quote; an unquoted one stops at white space or '>'.
    // Example: in <param name="Local" value="a.htm">, the name "value" yields a.htm.
    if (tag[p] == '"' || tag[p] == '\'') {
      const size_t end = tag.find(tag[p], p + 1);
      return std::string(tag.substr(p + 1, end == std::string_view::npos ? end : end - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return std::string(tag.substr(p, end - p));
  }
  return std::nullopt;
}

std::string DecodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  // Only the six listed entities are replaced; any other '&' sequence is copied as it is. After a
  // match, i jumps past it, so "&amp;lt;" gives "&lt;", not "<".
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

}  // namespace

std::vector<HelpTopic> ParseSitemap(std::string_view text) {
  std::vector<HelpTopic> topics;
  int depth = 0;
  size_t at = 0;
  std::optional<HelpTopic> open;  // inside <OBJECT type="text/sitemap">
  // The scan stops after kMaxHelpTopics topics, even when more text follows.
  while (topics.size() < kMaxHelpTopics && (at = text.find('<', at)) != std::string_view::npos) {
    const size_t end = text.find('>', at);
    // An unclosed last tag runs to the end of the text, and the scan ends with it.
    const std::string_view tag = text.substr(at, end == std::string_view::npos ? end : end - at + 1);
    at = end == std::string_view::npos ? text.size() : end + 1;
    // A tag matches a name only when the character after the name is not alphanumeric: "<UL>" and
    // "<ul " match "<ul", but "<ulist" does not.
    auto is = [&tag](std::string_view name) {
      return FindNoCase(tag, name, 0) == 0 &&
             (tag.size() == name.size() || !std::isalnum(static_cast<unsigned char>(tag[name.size()])));
    };
    if (is("<ul")) {
      // The cap keeps the topic depth (depth - 1) at most kMaxHelpDepth. The first <UL> gives
      // depth 1 and so topic depth 0. A stray </UL> never takes depth below 0.
      depth = std::min(depth + 1, kMaxHelpDepth + 1);
    } else if (is("</ul")) {
      depth = std::max(depth - 1, 0);
    } else if (is("<object")) {
      const std::optional<std::string> type = Attribute(tag, "type");
      // The size check makes the match exact apart from case: "TEXT/SITEMAP" passes, but
      // "x-text/sitemap" does not. A new sitemap object replaces one that was left unclosed.
      if (type && EndsWithNoCase(*type, "text/sitemap") && type->size() == 12) {
        open = HelpTopic{{}, {}, std::max(depth - 1, 0)};
      }
    } else if (is("<param") && open) {
      const std::string name = Attribute(tag, "name").value_or(std::string());
      const std::string value = DecodeEntities(Attribute(tag, "value").value_or(std::string()));
      // Only the first Name and the first Local count. Entities are decoded on the raw bytes
      // before the windows-1251 conversion, and Local keeps its bytes unconverted.
      if (EndsWithNoCase(name, "name") && name.size() == 4 && open->name.empty()) {
        open->name = Cp1251ToUtf16(value);
      } else if (EndsWithNoCase(name, "local") && name.size() == 5 && open->local.empty()) {
        open->local = value;
      }
    } else if (is("</object") && open) {
      // An object with neither a name nor a page is dropped.
      if (!open->name.empty() || !open->local.empty()) topics.push_back(std::move(*open));
      open.reset();
    }
  }
  return topics;
}

std::string HelpObjectPath(std::string_view address) {
  // Example: "x.chm::/html\About.htm#top" loses "x.chm::", then "#top", then gets '/' for '\',
  // giving "/html/About.htm".
  if (const size_t marker = address.find("::"); marker != std::string_view::npos)
    address.remove_prefix(marker + 2);
  // The cut is at whichever of '#' and '?' comes first; when neither is present, min gives npos
  // and the whole rest is kept.
  address = address.substr(0, std::min(address.find('#'), address.find('?')));
  std::string path(address);
  std::replace(path.begin(), path.end(), '\\', '/');
  // An empty address becomes "/".
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

std::string HelpFileName(std::u16string_view book_value) {
  // Names that could reach outside the folder are rejected, as are names over 255 UTF-16 units and
  // names with control characters.
  if (book_value.empty() || book_value == u"." || book_value == u".." || book_value.size() > 255) return {};
  for (char16_t c : book_value) {
    if (c < 0x20 || c == u'/' || c == u'\\') return {};
  }
  return Utf16ToUtf8(book_value);
}

bool IsHelpPagePath(std::string_view path) {
  return EndsWithNoCase(path, ".htm") || EndsWithNoCase(path, ".html");
}

bool IsSitemapPath(std::string_view path) { return EndsWithNoCase(path, ".hhc"); }

}  // namespace lumiread

/*
 * Picks a MIME type from a file name's extension, compared in lower case, through a fixed table;
 * HTML whose first bytes show no byte-order mark or "charset", and all plain text, get
 * windows-1251 appended.
 */
#include "ui/web/content_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lumiread {
namespace {

constexpr std::string_view kHtml = "text/html";
constexpr std::string_view kWindows1251 = "; charset=windows-1251";

// Searched front to back for an exact match with the lowered extension, so each key must be
// written in lower case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTypes{{
    {"htm", kHtml},
    {"html", kHtml},
    {"css", "text/css"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"txt", "text/plain"},
    {"xml", "text/xml"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"bmp", "image/bmp"},
    {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},
    {"webp", "image/webp"},
    {"swf", "application/x-shockwave-flash"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp4", "video/mp4"},
    {"wasm", "application/wasm"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
}};

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  // Passing each byte as unsigned char keeps bytes above 0x7F from reaching tolower as negative
  // values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool HtmlDeclaresCharset(std::string_view head) {
  head = head.substr(0, kCharsetPrescanBytes);
  if (head.starts_with("\xEF\xBB\xBF") || head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
    return true;
  return LowerAscii(head).find("charset") != std::string::npos;
}

std::string ContentTypeForFile(std::string_view file_name, std::string_view head) {
  const size_t slash = file_name.find_last_of('/');
  // Only the last path segment is searched for a dot, so "a.b/readme" has no extension and gives
  // application/octet-stream.
  const std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string extension = LowerAscii(base.substr(dot + 1));
  const auto it =
      std::find_if(kTypes.begin(), kTypes.end(), [&](const auto& t) { return t.first == extension; });
  if (it == kTypes.end()) return "application/octet-stream";
  std::string type(it->second);
  // For example, "Page.HTM" whose head lacks "charset" gives "text/html; charset=windows-1251"; a
  // .txt file gets the charset whatever its head holds.
  if ((type == kHtml && !HtmlDeclaresCharset(head)) || type == "text/plain") type += kWindows1251;
  return type;
}

}  // namespace lumiread

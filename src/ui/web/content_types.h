// The content type the run-folder scheme sends for a file, chosen by its extension.
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

// Book pages are windows-1251 unless they say otherwise: true when the start of an
// HTML file declares its encoding itself (a byte-order mark, or "charset" in the part
// the engine's prescan reads), so that no charset may be forced on it.
bool HtmlDeclaresCharset(std::string_view head);

// How many leading bytes HtmlDeclaresCharset looks at.
inline constexpr size_t kCharsetPrescanBytes = 1024;

// The MIME type for a file name, with "; charset=windows-1251" for HTML pages whose
// head does not declare an encoding and for plain text. Unknown extensions give
// "application/octet-stream". Extensions compare without regard to case.
std::string ContentTypeForFile(std::string_view file_name, std::string_view head);

}  // namespace lumiread

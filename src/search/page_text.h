// The text a reader sees on a page: the built page bytes decoded in the code page the browser
// will use, with markup, scripts, styles and comments taken out and character references
// decoded. The bytes come from the book, so nothing here trusts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumiread {

enum class PageCharset : uint8_t { kWindows1251, kUtf8, kUtf16Le, kUtf16Be };

// The code page the browser reads the page in: a byte-order mark at the start, else the
// first "charset=" declaration in the first 1024 bytes or before the body (quotes and blanks
// around the label skipped),
// where only a UTF-8 label counts. Anything else, an unknown label included, is the book's
// own windows-1251: the template step writes that label into declarations it rewrites.
PageCharset DetectPageCharset(std::string_view html);

// The page bytes as UTF-16 text in that code page (a byte-order mark dropped).
std::u16string DecodePage(std::string_view html);

// The visible text of decoded HTML: tags removed (the contents of script, style, title and
// the other elements browsers do not show as text are dropped with them), comments removed,
// "&name;" and "&#n;" references decoded (an unknown name stays as written), every run of
// white space made one blank, and a blank where a block element begins or ends, so that words
// in neighbouring cells or paragraphs do not run together. No leading or trailing blank.
std::u16string ExtractVisibleText(std::u16string_view html);

// DecodePage, then ExtractVisibleText.
std::u16string ExtractPageText(std::string_view html);

}  // namespace lumiread

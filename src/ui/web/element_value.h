// The value attribute as read from an element's HTML text (its outerHTML).
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

// The text after the first "value=": when it starts with a double quote, up to the
// next double quote (or, without one, up to the first '>'); otherwise up to the first
// blank (or, without one, the first '>'). Empty without "value=" or without text after
// it. Text with neither terminator runs to the end.
std::u16string ValueFromElementHtml(std::u16string_view html);

// Undoes the escapes the engine writes into attribute values of HTML text ("&amp;",
// "&quot;", "&nbsp;"), so a value read by ValueFromElementHtml is the attribute's own
// text; stored answer texts separate their fields with '&'.
std::u16string DecodeAttributeEscapes(std::u16string_view text);

}  // namespace lumiread

// A movie page embeds its movies with object markup the way a browser would show them; the player
// does not let the browser run them but reads the flashvars written there and hands them to its own
// movie windows. Every search here is an exact, case-sensitive byte search in the final 8-bit HTML.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

inline constexpr int kButtonObjects = 4;  // ids "bt0" ... "bt3"

// What the object markup of a page holds. Missing objects, attributes or quote marks leave the
// fields empty (or unset); nothing is reported.
struct ObjectParams {
  // The code page declared in the head (value of the first "charset=", else of the first
  // "CHARSET=", before the first "</head>" or else "</HEAD>"); "windows-1251" when none.
  std::string charset = "windows-1251";
  // Raw flashvars of the objects with id "bt0" ... "bt3" that have them.
  std::array<std::optional<std::string>, kButtonObjects> buttons;
  // The four button flashvars (empty when absent) joined in order, each with its first "&bt=",
  // "&gourl=" and "&active=" renamed "&btN_bt=", "&btN_gourl=", "&btN_active=".
  std::string bt;
  // Flashvars of the page movie: the object with id "swf", else the first
  // "<object classid=\"clsid" block. Converted windows-1251 -> UTF-8 (Cp1251ToMovieUtf8) when
  // charset is exactly "windows-1251", else as written. Unset when there are none.
  std::optional<std::string> swf;
};

// An object block runs from the attribute id="ID" to the first "</object>" after it, or to the end
// of the text. Its flashvars are the bytes between the quote marks of the first value="..." after
// name="flashvars"; the name, the opening and the closing quote must all start inside the block.
ObjectParams ParseObjectParams(std::string_view html);

}  // namespace lumiread
